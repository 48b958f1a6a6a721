// Fuzz target of the picture decoders of our own: the input is loaded as a
// markup picture (its GIF frames chosen one by one), as a picture by content
// (bitmap, PNG, JPEG, GIF, icon) and as a metafile, each drawn into a small
// bitmap and the picture turned into a bitmap.  A crash, undefined
// behaviour, a hang or an exhaustion of memory is a finding; a picture the
// decoders refuse is not.
//
// The decoders' limits: at most gui::kMaxPicturePixels pixels for any
// picture or frame (checked on the header, before the room is taken); icons
// at most 4096 x 4096.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/HostilePictures.h"
#include "fuzz/FuzzSeeds.h"
#include "htmltext/PictureContainer.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/IconImage.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Streams.h"

namespace {

void DrawSmall(const gui::TGraphic& g)
{
    gui::TBitmap out(24, 24, gui::TPixelFormat::pf24bit);
    out.Canvas()->Draw(0, 0, &g);
    out.Canvas()->StretchDraw(gui::Rect(0, 0, 24, 24), &g);
}

void AsMarkupPicture(const std::string& bytes)
{
    htmltext::THTMLPicture pic;
    rtl::TStringStream s(bytes);
    try {
        pic.LoadFromStream(s);
    } catch (const std::exception& e) {
        tecfuzz::RethrowExhaustion(e);
        return;
    }
    DrawSmall(pic);
    const int frames = std::min(pic.FrameCount(), 4);
    for (int f = 2; f <= frames; ++f) {
        try {
            pic.SetFrame(f);
        } catch (const std::exception& e) {
            tecfuzz::RethrowExhaustion(e);
            continue;
        }
        pic.GetFrameDelay(f);
        DrawSmall(pic);
    }
}

void AsPicture(const std::string& bytes)
{
    gui::TPicture pic;
    rtl::TStringStream s(bytes);
    try {
        pic.LoadFromStream(s);
    } catch (const std::exception& e) {
        tecfuzz::RethrowExhaustion(e);
        return;
    }
    if (pic.Graphic()) DrawSmall(*pic.Graphic());
    pic.Bitmap();
}

void AsMetafile(const std::string& bytes)
{
    gui::TMetafile mf;
    rtl::TStringStream s(bytes);
    try {
        mf.LoadFromStream(s);
    } catch (const std::exception& e) {
        tecfuzz::RethrowExhaustion(e);
        return;
    }
    DrawSmall(mf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    AsMarkupPicture(bytes);
    AsPicture(bytes);
    AsMetafile(bytes);
    return 0;
}

using namespace tectest;

namespace {

std::string Saved(const gui::TGraphic& g)
{
    rtl::TStringStream s;
    g.SaveToStream(s);
    return s.DataString();
}

std::unique_ptr<gui::TBitmap> Sample(gui::TPixelFormat pf)
{
    auto bmp = std::make_unique<gui::TBitmap>(7, 5, pf);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) bmp->Canvas()->SetPixels(x, y, gui::RGB(x * 35, y * 50, 7));
    return bmp;
}

} // namespace

// Real pictures of each format, each header field at its extreme values,
// sizes beyond the pixel limit declared by files of a few bytes (a picture at
// the limit decodes in seconds under the sanitizers: the decoders' tests hold
// it), and a GIF of a hundred thousand frames.
void TecFuzzSeeds(const tecfuzz::SeedSink& add)
{
    using namespace tecfuzz;
    for (const char* name : {"htmltext/still.gif", "htmltext/frames3.gif", "platform/gui/palette8.png"}) {
        const std::string bytes = ReadTestData(name);
        std::string base = name;
        base = base.substr(base.rfind('/') + 1);
        add(base, bytes);
        if (base.find(".gif") != std::string::npos)
            AddBinaryVariants(add, base, bytes, {{6, 2}, {8, 2}, {10, 1}, {11, 1}});
    }
    const auto sample = Sample(gui::TPixelFormat::pf24bit);
    for (auto pf : {gui::TPixelFormat::pf1bit, gui::TPixelFormat::pf4bit, gui::TPixelFormat::pf8bit,
                    gui::TPixelFormat::pf24bit, gui::TPixelFormat::pf32bit}) {
        const std::string bmp = Saved(*Sample(pf));
        const std::string name = "sample-" + std::to_string(static_cast<int>(pf)) + ".bmp";
        add(name, bmp);
        AddBinaryVariants(add, name, bmp,
                          {{2, 4}, {10, 4}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}, {30, 4}, {34, 4}, {46, 4}});
    }
    const std::string runs = std::string("\x04\x01\x00\x00\x02\x02\x00\x00\x00\x01", 10);
    add("rle.bmp", RleBitmap(6, 3, runs));
    AddBinaryVariants(add, "rle.bmp", RleBitmap(6, 3, runs), {{18, 4}, {22, 4}, {46, 4}});
    add("rle-beyond-limit.bmp", RleBitmap(16384, 16384, runs));
    gui::TPngImage png;
    png.Assign(sample.get());
    const std::string p = Saved(png);
    add("sample.png", p);
    AddBinaryVariants(add, "sample.png", p, {{16, 4}, {20, 4}, {24, 1}, {25, 1}, {28, 1}});
    add("png-beyond-limit.png", PngOfSize(16384, 16384));
    add("png-widest.png", PngOfSize(0x7FFFFFFF, 1));
    gui::TJPEGImage jpg;
    jpg.Assign(sample.get());
    const std::string j = Saved(jpg);
    add("sample.jpg", j);
    add("jpeg-beyond-limit.jpg", JpegOfSize(j, 16384, 16384));
    add("jpeg-widest.jpg", JpegOfSize(j, 65500, 65500));
    const std::string ico = IconFile(IconDib(), 32);
    add("sample.ico", ico);
    AddBinaryVariants(add, "sample.ico", ico, {{4, 2}, {14, 4}, {18, 4}, {22, 4}, {26, 4}, {30, 2}, {36, 4}});
    add("png-in-icon.ico", IconFile(p, 32));
    gui::TMetafile mf;
    {
        gui::TMetafileCanvas c(&mf, 60, 40);
        c.Brush()->SetColor(gui::clRed);
        c.Rectangle(2, 2, 30, 20);
        c.MoveTo(0, 35);
        c.LineTo(50, 35);
        c.TextOut(5, 22, "Sun");
        c.Draw(40, 5, sample.get());
    }
    const std::string emf = Saved(mf);
    add("sample.emf", emf);
    std::vector<BinaryField> emfFields;
    for (std::size_t k = 0; k + 4 <= emf.size() && k < 256; k += 4) emfFields.push_back({k, 4});
    AddBinaryVariants(add, "sample.emf", emf, emfFields);
    // A GIF of a hundred thousand tiny frames, each behind its control block.
    const std::string still = ReadTestData("htmltext/frames3.gif");
    if (still.size() > 20) {
        std::string frame = std::string("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8) +
                            std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
        std::string head = still.substr(0, 13);
        head[10] = '\x80';  // a global table of two colours
        add("many-frames.gif", head + std::string("\x00\x00\x00\xFF\xFF\xFF", 6) + Repeat(frame, kManyItems / 10) + ";");
    }
}
