/*
 * Free drawing and lookup helpers for the grids. The transparent draw copies the source part into
 * its own 32-bit bitmap, marks one colour as fixed-transparent and stretches that bitmap onto the
 * canvas. Other helpers do small bitmap and rectangle arithmetic, swap component references along
 * with their free notifications, and query the application's main form. The drag cursors are
 * registered once: first from a file-scope object built at static initialisation, and again on a
 * later call if the screen did not exist yet. The icon functions build a single-image icon file in
 * memory and load it through a string stream, taking the image either from the program's PNG
 * resource or from one entry of an existing icon's saved file.
 */
#include "dbgrids/UxGraphics.h"

#include "platform/rtl/Resources.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/rtl/Streams.h"

namespace dbgrids {

using namespace gui;

// Draws the whole bitmap at its natural size, so the destination and source rectangles are both
// the bitmap's own size.
void DrawMaskedBitmap(TCanvas* dest, int dstX, int dstY, TBitmap* bitmap, TColor transparentColor)
{
    StretchTransparentBitmap(dest, bitmap, transparentColor, dstX, dstY, bitmap->Width(), bitmap->Height(), 0, 0,
                             bitmap->Width(), bitmap->Height());
}

void StretchTransparentBitmap(TCanvas* dest, TBitmap* bitmap, TColor transparentColor, int dstX, int dstY,
                              int dstW, int dstH, int srcX, int srcY, int srcW, int srcH)
{
    if (dstW < 1) dstW = bitmap->Width();
    if (dstH < 1) dstH = bitmap->Height();
    // Either source size below 1 resets all four source values together: a source width of 0 with
    // a height of 8 still draws the whole bitmap from its origin.
    if (srcW < 1 || srcH < 1) {
        srcX = srcY = 0;
        srcW = bitmap->Width();
        srcH = bitmap->Height();
    }
    TRect dst{dstX, dstY, dstX + dstW, dstY + dstH};
    TRect src{srcX, srcY, srcX + srcW, srcY + srcH};
    // With clNone nothing is transparent, so a plain rectangle copy is enough and no intermediate
    // bitmap is made.
    if (transparentColor == clNone) {
        dest->CopyRect(dst, bitmap->Canvas(), src);
        return;
    }
    if (transparentColor == clDefault) transparentColor = bitmap->Canvas()->Pixels(0, bitmap->Height() - 1);
    // The source part as a bitmap of its own, drawn leaving out the colour.
    TBitmap part(srcW, srcH, TPixelFormat::pf32bit);
    // Copying into a separate bitmap first means the transparency settings apply only to the
    // chosen source part and never change the caller's bitmap.
    part.Canvas()->CopyRect(TRect{0, 0, srcW, srcH}, bitmap->Canvas(), src);
    part.SetTransparentColor(ColorToRGB(transparentColor));
    part.SetTransparentMode(TTransparentMode::tmFixed);
    part.SetTransparent(true);
    dest->StretchDraw(dst, &part);
}

TColor PaletteRelativeColor(TColor color)
{
    // Keeps the low 24 bits of the RGB value and sets 0x02 in the top byte, so RGB 0x0000FF
    // becomes 0x020000FF.
    return (ColorToRGB(color) & 0xFFFFFF) | 0x02000000;
}

// Rounds a bit count up to whole 32-bit words and returns bytes: 10 pixels at 24 bits are 240
// bits, (240 + 31) / 32 = 8 words, so 32 bytes.
int ScanLineBytes(int bits) { return (bits + 31) / 32 * 4; }

int PaletteEntryCount(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    // Depths above 8 bits carry no palette, and so does any depth not listed.
    default: return 0;
    }
}

int AbsRectWidth(const TRect& r) { return std::abs(r.Right - r.Left); }
int AbsRectHeight(const TRect& r) { return std::abs(r.Bottom - r.Top); }

int CanvasTextHeight(TCanvas* canvas)
{
    // The sample string mixes a tall capital with a descending letter, so the height covers both.
    return canvas->TextHeight("Wg");
}

bool ReplaceComponentRef(rtl::TComponent* owner, rtl::TComponent* newRef, rtl::TComponent*& ref)
{
    // A null newRef is accepted: the old reference loses its notification and ref becomes null.
    if (newRef == ref || !owner) return false;
    if (ref) ref->RemoveFreeNotification(owner);
    ref = newRef;
    if (ref) ref->FreeNotification(owner);
    return true;
}

HWND ApplicationWindow()
{
    return Application && Application->MainForm() ? Application->MainForm()->Handle() : 0;
}

bool ApplicationMinimized()
{
    return Application && Application->MainForm() &&
           Application->MainForm()->WindowState() == TWindowState::wsMinimized;
}

void RegisterUxCursors()
{
    static bool done = false;
    // done is set only after all four slots succeed, so a call made before the screen exists, or
    // one that throws, leaves a later call free to try again.
    if (done || !Screen) return;
    try {
        const TCursor shapes[4] = {crMultiDrag, crDrag, crMultiDrag, crMultiDrag};
        for (int i = 0; i < 4; ++i) Screen->SetCursorToStock(kUxCursorSlots[i], shapes[i]);
        done = true;
    } catch (...) {
        // A failure here only costs the drag shapes.
    }
}

namespace {
struct TStartUp {
    // Runs during static initialisation, when the screen may not exist yet; the early return in
    // RegisterUxCursors then leaves the registration for a later call.
    TStartUp() { RegisterUxCursors(); }
} const gStartUp;
} // namespace

// ------------------------------------------------------------ icons

void IconHandleSize(const gui::TIcon* icon, int& width, int& height)
{
    if (icon && !icon->Empty()) {
        width = icon->Width();
        height = icon->Height();
        return;
    }
    width = height = 32;
}

// The default application icon: here the program's own icon (its PNG
// resource), as a one-image icon file; empty when the resource is missing.
std::unique_ptr<gui::TIcon> DefaultApplicationIcon()
{
    auto icon = std::make_unique<gui::TIcon>();
    const rtl::TResource* png = rtl::FindResource("PROGRAM_ICON", rtl::TResourceType::PNG);
    // Anything shorter than 24 bytes cannot hold the width and height read at bytes 16 and 20, so
    // the empty icon is returned.
    if (!png || png->Size < 24) return icon;
    auto be32 = [png](size_t at) {
        return static_cast<uint32_t>(png->Data[at] << 24 | png->Data[at + 1] << 16 | png->Data[at + 2] << 8 | png->Data[at + 3]);
    };
    // The image's width and height are the big-endian numbers at bytes 16 and 20. The offset 22 is
    // the length of the file header built below: 6 + 2 + 6 + 8 bytes, so the PNG data starts right
    // after it.
    const uint32_t w = be32(16), h = be32(20), size = static_cast<uint32_t>(png->Size), offset = 22;
    std::string file("\0\0\1\0\1\0", 6);
    // Width and height take one byte each, and a value of 256 or more is written as 0.
    file += static_cast<char>(w >= 256 ? 0 : w);
    file += static_cast<char>(h >= 256 ? 0 : h);
    file += std::string("\0\0\1\0\x20\0", 6);
    for (uint32_t v : {size, offset})
        for (int b = 0; b < 4; ++b) file += static_cast<char>((v >> (8 * b)) & 0xFF);
    file.append(reinterpret_cast<const char*>(png->Data), png->Size);
    rtl::TStringStream stream(std::move(file));
    icon->LoadFromStream(stream);
    return icon;
}

std::unique_ptr<gui::TIcon> LoadIconAtRealSize(const gui::TIcon& icon)
{
    auto result = std::make_unique<gui::TIcon>();
    if (icon.Empty()) return result;
    rtl::TStringStream saved;
    icon.SaveToStream(saved);
    const std::string& bytes = saved.DataString();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    auto u16 = [](const uint8_t* q) { return static_cast<uint16_t>(q[0] | q[1] << 8); };
    auto u32 = [](const uint8_t* q) {
        return static_cast<uint32_t>(q[0] | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24);
    };
    // A type of 0 in the saved header hands over to the program's own icon instead of reading
    // entries.
    if (bytes.size() >= 6 && u16(p + 2) == 0) return DefaultApplicationIcon();
    const int count = bytes.size() >= 6 ? u16(p + 4) : 0;
    // A header that is too short, is not type 1, has no entries, or whose 16-byte directory
    // entries do not fit is returned as a plain copy of the input.
    if (bytes.size() < 6 || u16(p + 2) != 1 || count < 1 || 6 + 16 * static_cast<std::size_t>(count) > bytes.size()) {
        result->Assign(&icon);
        return result;
    }
    // The colour count the screen asks for, compared with an entry's colour
    // count and reserved bytes read as one 16-bit number.
    gui::TBitmap screen(1, 1);
    const int depth = screen.Canvas()->GetDeviceCaps(gui::PLANES) * screen.Canvas()->GetDeviceCaps(gui::BITSPIXEL);
    // A depth of 8 asks for 256 colours and a depth of 24 asks for 0.
    const uint16_t wanted = depth == 24 ? 0 : static_cast<uint16_t>(1u << (depth % 32));
    auto colours = [&](int i) { return u16(p + 6 + 16 * i + 2); };
    int chosen = -1;
    for (int i = 0; i < count && chosen < 0; ++i)
        if (colours(i) == wanted) chosen = i;
    if (chosen < 0) {
        int first = -1;
        for (int i = 0; i < count; ++i) {
            if (first < 0) {
                // Example with wanted 16 and counts {256, 2, 8}: there is no exact match, the
                // first count at or below 16 is 2 at index 1, and index 2 has more colours than
                // it, so index 2 is chosen.
                if (colours(i) <= wanted) first = chosen = i;
            } else if (colours(i) > colours(first)) {
                chosen = i;
            }
        }
    }
    if (chosen < 0) chosen = 0;
    const uint8_t* entry = p + 6 + 16 * chosen;
    const uint32_t size = u32(entry + 8), offset = u32(entry + 12);
    // The sum is widened to 64 bits so that a large offset plus size cannot wrap around and pass
    // the check.
    if (static_cast<uint64_t>(offset) + size > bytes.size()) {
        result->Assign(&icon);
        return result;
    }
    // A one-image icon file of the chosen entry.
    std::string one(bytes.data(), 6);
    // Sets the entry count read at byte 4 to one.
    one[4] = 1;
    one[5] = 0;
    std::string dir(reinterpret_cast<const char*>(entry), 16);
    const uint32_t at = 22;
    // The copied entry's data offset becomes 22, the 6 header bytes plus the 16 directory bytes,
    // because the image data follows directly.
    for (int b = 0; b < 4; ++b) dir[12 + b] = static_cast<char>((at >> (8 * b)) & 0xFF);
    one += dir;
    one.append(bytes.data() + offset, size);
    rtl::TStringStream stream(std::move(one));
    result->LoadFromStream(stream);
    return result;
}

} // namespace dbgrids

extern "C" void tec_dbgrids_startup_anchor() {}
