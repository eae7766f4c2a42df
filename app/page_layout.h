// The layout both tabs share: a page with two paper panels side by side in the ratio 5 to 6.
#pragma once

#include <QFrame>

namespace app {

struct TwoPanels {
    QFrame* page;   // style Page, 8 pixels above its content
    QFrame* left;   // paper with a one-pixel rule, 5 parts of the width
    QFrame* right;  // the same, 6 parts
};
TwoPanels two_panels();

}  // namespace app
