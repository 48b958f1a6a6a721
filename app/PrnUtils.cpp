/*
 * Reads a BMP file from a stream into two byte blocks: the header and colour table that follow the
 * 14-byte file header, and the pixel bits. It also turns a bitmap into the same blocks by saving
 * it to a memory stream, and shows a small printing dialog whose Cancel lets a long job stop.
 * Every failure, thrown or detected, clears both blocks and zeroes the size. The dialog helpers
 * take null, in which case a job is never cancelled.
 */
#include "app/PrnUtils.h"

#include <cstdlib>

#include "platform/gui/Graphics.h"
#include "platform/rtl/Streams.h"

namespace app {

namespace {

// Little-endian 32-bit read, as BMP headers store their numbers.
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(TDibBlock& info, TDibBlock& bits, int& width, int& height)
{
    info.clear();
    bits.clear();
    width = height = 0;
    return false;
}

} // namespace

bool LoadDIBFromBMPStream(rtl::TStream& stream, TDibBlock& info, TDibBlock& bits, int& width, int& height)
{
    try {
        const int64_t start = stream.Position();
        uint8_t fileHeader[14];
        if (stream.Read(fileHeader, 14) != 14) return Fail(info, bits, width, height);
        if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return Fail(info, bits, width, height);
        const uint32_t offset = Get32(fileHeader + 10);
        // The offset must lie past the file header and inside the stream, so the info block holds
        // at least one byte.
        if (offset <= 14 || stream.Size() - start <= static_cast<int64_t>(offset))
            return Fail(info, bits, width, height);
        // Example: a pixel offset of 54 gives a 40-byte info block; the read leaves the stream at
        // the bits.
        info.assign(offset - 14, 0);
        if (stream.Read(info.data(), static_cast<int64_t>(info.size())) != static_cast<int64_t>(info.size()))
            return Fail(info, bits, width, height);
        TDibHeader h;
        if (!AnalyseDibHeader(info, h)) return Fail(info, bits, width, height);
        int64_t imageSize = h.ImageSize;
        // A nonzero size from a non-core header wins over the computed one.
        if (!h.Core && h.SizeImage != 0) imageSize = h.SizeImage;
        width = h.Width;
        // A negative height marks rows stored top-down; the size is its absolute value.
        height = std::abs(h.Height);
        if (width <= 0 || height <= 0 || imageSize < 32) return Fail(info, bits, width, height);
        if (stream.Size() - stream.Position() < imageSize) return Fail(info, bits, width, height);
        bits.assign(static_cast<std::size_t>(imageSize), 0);
        if (stream.Read(bits.data(), imageSize) != imageSize) return Fail(info, bits, width, height);
        return true;
    } catch (const std::exception&) {
        return Fail(info, bits, width, height);
    }
}

bool BitmapToDIB(const gui::TBitmap& bitmap, TDibBlock& info, TDibBlock& bits, int& width, int& height)
{
    try {
        rtl::TMemoryStream stream;
        bitmap.SaveToStream(stream);
        // SaveToStream leaves the position at the end.
        stream.SetPosition(0);
        return LoadDIBFromBMPStream(stream, info, bits, width, height);
    } catch (const std::exception&) {
        return Fail(info, bits, width, height);
    }
}

TAbortDialog::TAbortDialog(rtl::TComponent* owner) : TForm(owner)
{
    SetCaption("Printing");
    SetBorderStyle(gui::TBorderStyle::bsDialog);
    SetBorderIcons({gui::TBorderIcon::biMaximize});
    SetFormStyle(gui::TFormStyle::fsStayOnTop);
    SetPosition(gui::TPosition::poScreenCenter);
    SetClientSize(260, 70);
    btnCancel = new gui::TButton(this);
    btnCancel->SetParent(this);
    btnCancel->SetBounds(90, 22, 80, 26);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetDefault(true);
    // btnCancelClick is assumed to set Canceled, as closing the window does.
    btnCancel->OnClick = [this](rtl::TObject*) { btnCancelClick(); };
    // A window manager may close the dialog although it has no close box
    // (Alt+F4): that stops the job as Cancel does, else nothing could.
    OnClose = [this](rtl::TObject*, gui::TCloseAction&) { Canceled = true; };
}

bool TAbortDialog::Aborted()
{
    // Pumps queued messages so a Cancel click made during the job is seen here.
    if (gui::Application) gui::Application->ProcessMessages();
    return Canceled;
}

TAbortDialog* CreateAbortDialog(rtl::TComponent* owner)
{
    try {
        auto* dialog = new TAbortDialog(owner);
        dialog->Show();
        // Lets the dialog paint before the caller starts its work.
        if (gui::Application) gui::Application->ProcessMessages();
        return dialog;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void SetAbortDialogText(TAbortDialog* dialog, const std::string& text)
{
    if (!dialog) return;
    try {
        dialog->SetCaption(text);
        if (gui::Application) gui::Application->ProcessMessages();
    } catch (const std::exception&) {
    }
}

bool AbortDialogCanceled(TAbortDialog* dialog)
{
    // Without a dialog the job runs to its end.
    if (!dialog) return false;
    try {
        return dialog->Aborted();
    } catch (const std::exception&) {
        return false;
    }
}

void FreeAbortDialog(TAbortDialog* dialog)
{
    try {
        // Deleting null does nothing.
        delete dialog;
    } catch (...) {
    }
}

} // namespace app
