// The clipboard: text, pictures and data in named formats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/rtl/Exceptions.h"

namespace gui {

using TClipboardFormat = uint32_t;
// CF_ENHMETAFILE carries the bytes of an enhanced metafile ("image/emf").
enum : TClipboardFormat { CF_TEXT = 1, CF_BITMAP = 2, CF_UNICODETEXT = 13, CF_ENHMETAFILE = 14, CF_HDROP = 15 };

// A format of the program's own (or a known one such as "Rich Text Format"),
// numbered from 0xC000; the same name gives the same number.
TClipboardFormat RegisterClipboardFormat(const std::string& name);
std::string ClipboardFormatName(TClipboardFormat format);

// Raised when the clipboard cannot be opened (another program holds it).
class EClipboardException : public rtl::Exception {
public:
    using Exception::Exception;
};

// While one lives, the clipboard's readers (and the text windows' own
// WM_PASTE) read the window system's selection, the text a middle click
// pastes on X11, instead of the clipboard: that paste then goes through a
// control's WM_PASTE, its gate and its filter, as every other paste does.
class TSelectionPasteScope {
public:
    TSelectionPasteScope();
    ~TSelectionPasteScope();
    TSelectionPasteScope(const TSelectionPasteScope&) = delete;
    TSelectionPasteScope& operator=(const TSelectionPasteScope&) = delete;
    // True while a scope lives.
    static bool Active();
};

class TClipboard {
public:
    // Open / Close bracket several Set calls into one clipboard content.
    // Open raises EClipboardException while another program holds the
    // clipboard; so does a Set outside an Open bracket.
    void Open();
    void Close();
    // Ends an Open bracket without publishing what was set in it (a copy
    // that failed half-way leaves the clipboard as it was).
    void Abandon();
    void Clear();
    bool HasFormat(TClipboardFormat format) const;
    std::string AsText() const;
    void SetAsText(const std::string& text);
    // Bytes of a named format (empty when absent).  "HTML Format" is offered
    // to other programs as text/html from its "<!DOCTYPE" on; the program
    // reads back the whole description.
    std::vector<uint8_t> GetData(TClipboardFormat format) const;
    // The same bytes as one shared block: a block this program put there
    // with SetSharedData comes back without a copy (a large private block
    // is read where it lies); any other is copied once.
    std::shared_ptr<const std::string> GetSharedData(TClipboardFormat format) const;
    void SetData(TClipboardFormat format, const std::vector<uint8_t>& data);
    void SetData(TClipboardFormat format, std::string_view bytes);
    // The same for a large block, without a copy: the block is shared and
    // converted for a reader only when one reads it (one block can serve as
    // the text and as a named format at once).
    void SetSharedText(std::shared_ptr<const std::string> text);
    void SetSharedData(TClipboardFormat format, std::shared_ptr<const std::string> bytes);
    // A picture on the clipboard, into bitmap; false when there is none.
    bool GetBitmap(TBitmap& bitmap) const;
    void SetBitmap(const TBitmap& bitmap);

private:
    void Commit();
    int FOpenCount = 0;
    bool FPending = false;
};

// The process's clipboard.
TClipboard* Clipboard();

// Tests: makes the clipboard look held open by another program (true) or
// free again (false).
void SetClipboardHeldByOtherProgram(bool held);

} // namespace gui
