// The product's names, the colours of its look and the font every widget uses.
#pragma once

namespace app {

inline constexpr const char* APP_NAME = "Corvalen";
inline constexpr const char* OLD_APP_NAME = "Plenwick";  // names the older data folder searched for settings
inline constexpr const char* DESCRIPTOR = "Dunmere";
inline constexpr const char* TAGLINE = "Dunmere for Microsoft Word";
// Settings of the build, empty unless a distributor fills them in.
#ifndef CORVALEN_SUPPORT_CONTACT
#define CORVALEN_SUPPORT_CONTACT ""
#endif
#ifndef CORVALEN_FEEDBACK_EMAIL
#define CORVALEN_FEEDBACK_EMAIL ""
#endif
inline constexpr const char* SUPPORT_CONTACT = CORVALEN_SUPPORT_CONTACT;
inline constexpr const char* FEEDBACK_EMAIL = CORVALEN_FEEDBACK_EMAIL;
inline constexpr const char* GUIDE_NAME = "Corvalen User Guide.pdf";
inline constexpr const char* DEFAULT_IGNORE = "[NTD, [Note to draft, [Drafting note";

// The window's starting size and the smallest it can be made, in pixels.
inline constexpr int WINDOW_WIDTH = 1180;
inline constexpr int WINDOW_HEIGHT = 780;
inline constexpr int SMALLEST_WIDTH = 980;
inline constexpr int SMALLEST_HEIGHT = 700;

// Named colours, as RGB hex.
inline constexpr const char* INK = "#1E2B4A";          // header band; selected tab text
inline constexpr const char* PAGE = "#EEF1F6";         // window and page background, status line
inline constexpr const char* PAPER = "#FFFFFF";        // panels, labels, check boxes, list view
inline constexpr const char* RULE = "#D5DBE5";         // one-pixel borders
inline constexpr const char* TEXT = "#1F2633";         // default text
inline constexpr const char* MUTED = "#5B6475";        // secondary text, hints, "left out" tiles
inline constexpr const char* ACCENT = "#2F5DA8";       // step numbers, links, the Run button, progress
inline constexpr const char* ACCENT_DARK = "#244A88";  // the Run button under the pointer
inline constexpr const char* REDLINE = "#B4232A";      // warnings, failures, "need your review"
inline constexpr const char* APPLIED = "#2E7D4F";      // success, "applied"

// Further fixed colours of the look.
inline constexpr const char* HEAD_MUTED = "#C9D3E6";     // secondary text and links on the header band
inline constexpr const char* FIELD = "#F7F9FC";          // entry fields, the author and name lists
inline constexpr const char* FACE = "#F2F4F8";           // ordinary buttons, list-view headings
inline constexpr const char* FACE_HOVER = "#E4E9F2";     // ordinary button under the pointer, progress trough
inline constexpr const char* FACE_DISABLED_TEXT = "#A0A7B4";
inline constexpr const char* RUN_DISABLED = "#AFC0DD";   // face and border of a disabled Run button
inline constexpr const char* TAB_FACE = "#DDE3EE";       // an unselected tab

#ifdef _WIN32
inline constexpr const char* FONT = "Segoe UI";
#else
inline constexpr const char* FONT = "DejaVu Sans";
#endif

}  // namespace app
