// The "Transfer changes" tab: the setup panel (choosing the documents, the authors and the options)
// and the results panel (running the transfer and showing what it did).
#pragma once

#include <QFrame>
#include <QString>

namespace app {

class App;

class TransferPage {
public:
    explicit TransferPage(App& window);

    QFrame* widget() const { return page_; }
    // Builds the two panels; the window calls it once its notebook holds both tabs.
    void build();

    // Enables or disables "Run transfer" and, unless a transfer runs or the rename tab is shown, sets
    // the status line to what is missing or to the ready message.
    void refresh_run_button();
    // Shows the running transfer's stage beside the progress bar; called on every pass of the poll.
    void show_progress();
    // The "Leave out notes" text.
    QString ignore_text() const;

private:
    App& window_;
    QFrame* page_ = nullptr;
    QFrame* setup_ = nullptr;
    QFrame* results_ = nullptr;
};

}  // namespace app
