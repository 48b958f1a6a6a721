// Private to the standard controls' sources of platform/gui: small helpers
// shared by their files (lines of text, the line edit's limit, the native
// paste, text in and out of messages, the native widget, owner-drawn items).
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/ControlsQt.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Lists.h"

namespace gui::stdctrls {

// The lines as one text, a '\n' between two.
template <class It>
std::string JoinLines(It first, It last)
{
    std::string text;
    for (It i = first; i != last; ++i) {
        if (i != first) text += '\n';
        text += *i;
    }
    return text;
}

// A break the document makes a new block of.
inline bool HasLineBreak(const std::string& s)
{
    return s.find_first_of("\r\n") != std::string::npos || s.find("\u2029") != std::string::npos;
}

// Whether text holds a run of more non-blank bytes than a line of any
// window shows.  Wrapping such a run at a word boundary makes the layout
// search the whole rest of the run for every line it wraps: a memo of one
// such line of 128k characters took a second, of 4 MB minutes.
inline bool HasLongRun(std::string_view text)
{
    constexpr std::size_t kLongRun = 4096;
    std::size_t run = 0;
    for (const char ch : text) {
        run = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' ? 0 : run + 1;
        if (run > kLongRun) return true;
    }
    return false;
}

inline bool AnyHasLongRun(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return HasLongRun(l); });
}

// The native paste; inside a selection paste (a middle click) the text of
// the window system's selection, inserted at the caret.
template <typename W>
void NativePaste(W* w)
{
    if (!TSelectionPasteScope::Active()) {
        w->paste();
        return;
    }
    if (w->isReadOnly()) return;
    const QString text = QApplication::clipboard()->text(QClipboard::Selection);
    if constexpr (std::is_same_v<W, QLineEdit>) w->insert(text);
    else w->insertPlainText(text);
}

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

template <class W>
W* NativeOf(const TWinControl* c)
{
    return static_cast<W*>(ControlAccess::Widget(c));
}

// The line edit cuts a text longer than its limit, so its limit never goes
// below the text already there: a lower MaxLength only stops what is typed
// later.  quiet: the limit goes down to limit itself, without a change
// notice, for a text about to be replaced.
inline void LimitTyping(QLineEdit* le, int limit, bool quiet = false)
{
    if (quiet) {
        QSignalBlocker blocker(le);
        le->setMaxLength(limit);
    } else {
        le->setMaxLength(std::max(limit, static_cast<int>(le->text().size())));
    }
}

// s as an edit holding at most `units` UTF-16 units receives it: cut at a
// character's start some way past that many units (a unit, or the
// replacement of a broken sequence, takes at most four bytes), so a text
// of megabytes is never converted and handed over whole; the edit then
// keeps exactly what it would have kept of all of s.
inline QString WithinLimit(const std::string& s, int units)
{
    const std::size_t room = std::size_t(std::max(units, 0)) * 8 + 8;
    if (s.size() <= room) return Q(s);
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;   // not inside a character
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(end));
}

// Copies UTF-8 text with its terminating zero into a caller's buffer.
inline LRESULT CopyOut(const std::string& s, LPARAM buffer, std::size_t size)
{
    if (!buffer) return static_cast<LRESULT>(s.size());
    auto* out = reinterpret_cast<char*>(buffer);
    const std::size_t n = size ? std::min(s.size(), size - 1) : s.size();
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

inline std::string TextArg(LPARAM l) { return l ? std::string(reinterpret_cast<const char*>(l)) : std::string(); }

// Paints one owner-drawn item through the control's draw-item call: the
// control's canvas, with the control's font, is attached to the painter
// (whose device is width x height) and clipped to the item's rectangle qr,
// which the call gets in the painter's coordinates.
void DrawOwnerItem(TWinControl* control, const TDrawItemEvent& draw, QPainter* painter, int index, const QRect& qr,
                   TOwnerDrawState state, int width, int height);

// The item delegate of a list whose control may draw the items itself (the
// list box, the combo box's drop-down list). While ownerDrawn answers true,
// each item is painted by draw, the control's OnDrawItem, and is itemHeight
// high (0: the style's height); otherwise the style paints it.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(TWinControl* control, const TDrawItemEvent& draw, std::function<bool()> ownerDrawn,
                      std::function<int()> itemHeight, QObject* parent)
        : QStyledItemDelegate(parent), FControl(control), FAlive(control), FDraw(draw),
          FOwnerDrawn(std::move(ownerDrawn)), FItemHeight(std::move(itemHeight))
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TWinControl* FControl;
    // An item's paint may free the control while the view, whose widget
    // outlives it until the paint ends, goes on with the other items.
    rtl::TFreeWatch FAlive;
    const TDrawItemEvent& FDraw;
    std::function<bool()> FOwnerDrawn;
    std::function<int()> FItemHeight;
};

// The change that brings the rows a widget shows up to a list's strings:
// from row Head on, Removed rows give way to Added; the unchanged head and
// tail stay, so that adding one item costs one row, not a rebuild of all.
struct TRowChange {
    int Head = 0;
    int Removed = 0;
    std::vector<std::string> Added;
};

// Compares the rows shown with items, brings shown up to items and returns
// the change the widget is to make.
//     TRowChange c = TakeRowChange(shownRows, *FItems);   // then edit the widget's rows
TRowChange TakeRowChange(std::vector<std::string>& shown, const rtl::TStringList& items);

// The same for a list whose OnChange is firing: the one row the list's
// LastChange names, when it names one and shown matches the list's count
// around it (an item added in a loop costs one row, not a comparison of
// all); otherwise the rows that differ, as TakeRowChange.
TRowChange TakeListChange(std::vector<std::string>& shown, const rtl::TStringList& items);

QStringList QtRows(const std::vector<std::string>& rows);

// Brings the rows of a list widget (combo box, list box) up to items after
// a change of items, replacing only the rows that changed; shown holds the
// rows the widget has.
template <class W>
TRowChange SyncRows(W* w, std::vector<std::string>& shown, const rtl::TStringList& items)
{
    TRowChange c = TakeListChange(shown, items);
    if (c.Head == 0 && c.Removed == w->count()) w->clear();
    else if (c.Removed > 0) w->model()->removeRows(c.Head, c.Removed);
    if (!c.Added.empty()) w->insertItems(c.Head, QtRows(c.Added));
    return c;
}

} // namespace gui::stdctrls
