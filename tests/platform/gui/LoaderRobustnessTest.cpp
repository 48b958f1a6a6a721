// Damaged picture files: every reader (BMP, PNG, JPEG, icons, GIF,
// metafiles, pictures by content) reads them or raises EInvalidGraphic;
// none crashes, hangs or asks for absurd memory.

#include <gtest/gtest.h>


#include "HostilePictures.h"
#include "MalformedInputs.h"
#include "TestPaths.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/IconImage.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Streams.h"

// The allocation functions are replaced at global scope, for the whole suite.
TEC_LIMIT_ALLOCATIONS()

namespace loader_robustness_test {

using namespace gui;
using tectest::IconDib;
using tectest::IconFile;

namespace {

// Serialises any graphic through its own SaveToStream into a string, giving the undamaged bytes
// that each reader test starts from.
std::string Saved(const TGraphic& g)
{
    rtl::TStringStream s;
    g.SaveToStream(s);
    return s.DataString();
}

// A 5 x 3 picture whose pixels differ by column (red, x * 50) and row (green, y * 80), so both
// stay under 256; for example, pixel (4, 2) is RGB(200, 160, 7).
std::unique_ptr<TBitmap> Sample(TPixelFormat pf)
{
    auto bmp = std::make_unique<TBitmap>(5, 3, pf);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) bmp->Canvas()->SetPixels(x, y, RGB(x * 50, y * 80, 7));
    return bmp;
}

// Loads each variant that MalformedVariants builds from a valid file and the listed byte offsets,
// into a fresh G.
template <class G>
void CheckReader(const std::string& valid, const std::vector<std::size_t>& offsets)
{
    for (const auto& c : MalformedVariants(valid, offsets))
        ExpectReadsOrRaises(c, [](const std::string& bytes) {
            G g;
            rtl::TStringStream s(bytes);
            // An EInvalidGraphic is rethrown so that ExpectReadsOrRaises counts it as a refusal;
            // any other rtl::Exception records a failure but still falls through to the draw
            // below.
            try {
                g.LoadFromStream(s);
            } catch (const EInvalidGraphic&) {
                throw;
            } catch (const rtl::Exception& e) {
                ADD_FAILURE() << "not EInvalidGraphic: " << e.Message();
            }
            // What was read can be drawn.
            TBitmap out(8, 8, TPixelFormat::pf24bit);
            // The 8 x 8 target is smaller than the samples, so the draw is clipped; what matters
            // is that a half-read graphic can be drawn at all.
            out.Canvas()->Draw(0, 0, &g);
        });
}

} // namespace

TEST(LoaderRobustness, Bitmaps)
{
    const std::vector<std::size_t> header = {2, 10, 14, 18, 22, 26, 28, 30, 34, 46};
    // The same offsets are used for the 24-, 8- and 4-bit saves, since each of these formats
    // carries a palette or none at a different place after the header.
    CheckReader<TBitmap>(Saved(*Sample(TPixelFormat::pf24bit)), header);
    CheckReader<TBitmap>(Saved(*Sample(TPixelFormat::pf8bit)), header);
    CheckReader<TBitmap>(Saved(*Sample(TPixelFormat::pf4bit)), header);
}

TEST(LoaderRobustness, PngAndJpeg)
{
    auto src = Sample(TPixelFormat::pf24bit);
    TPngImage png;
    png.Assign(src.get());
    CheckReader<TPngImage>(Saved(png), {8, 16, 20, 24, 29, 33});
    // A second PNG read from disk covers a palette-based file, with its own offsets.
    CheckReader<TPngImage>(tectest::ReadText(tectest::DataFile("platform/gui/palette8.png")), {16, 20, 33, 37});
    TJPEGImage jpg;
    jpg.Assign(src.get());
    const std::string j = Saved(jpg);
    std::vector<std::size_t> at;
    // Offsets 2, 9, 16 and so on, stopping 4 bytes before the end or at 200, so at most 29 of
    // them: 2 + 7 * 28 = 198.
    for (std::size_t k = 2; k + 4 < j.size() && k < 200; k += 7) at.push_back(k);
    CheckReader<TJPEGImage>(j, at);
}

TEST(LoaderRobustness, IconsAndGif)
{
    CheckReader<TIcon>(IconFile(IconDib(), 32), {6, 14, 18, 22, 26, 30, 36});
    auto src = Sample(TPixelFormat::pf24bit);
    TPngImage png;
    png.Assign(src.get());
    // An icon whose image is PNG bytes rather than a DIB, so the icon reader's other branch is
    // damaged too.
    CheckReader<TIcon>(IconFile(Saved(png), 32), {14, 18, 30, 38, 42});
    for (const char* name : {"htmltext/still.gif", "htmltext/frames3.gif"}) {
        const std::string gif = tectest::ReadText(tectest::DataFile(name));
        ASSERT_FALSE(gif.empty()) << name;
        std::vector<std::size_t> at;
        // Every third byte from 4 up to 118, which is at most 39 offsets, each at least 4 bytes
        // before the end.
        for (std::size_t k = 4; k + 4 < gif.size() && k < 120; k += 3) at.push_back(k);
        CheckReader<TGifImage>(gif, at);
    }
    // A screen of 65535 x 65535 pixels in a file of a few bytes is refused
    // before its room is taken.
    std::string huge = tectest::ReadText(tectest::DataFile("htmltext/still.gif"));
    // Four bytes replace four, so the file keeps its length and only the declared size changes.
    huge.replace(6, 4, "\xFF\xFF\xFF\xFF");
    rtl::TStringStream s(huge);
    TGifImage gif;
    EXPECT_THROW(gif.LoadFromStream(s), EInvalidGraphic);
}

TEST(LoaderRobustness, Metafiles)
{
    TMetafile mf;
    {
        TMetafileCanvas c(&mf, 60, 40);
        c.Brush()->SetColor(clRed);
        c.Rectangle(2, 2, 30, 20);
        c.MoveTo(0, 35);
        c.LineTo(50, 35);
        c.Font()->SetName("DejaVu Sans");
        c.TextOut(5, 22, "Sun");
        // The temporary sample lives until the end of this statement, so Draw still has it; the
        // canvas itself is destroyed at the end of this block, before mf is saved.
        c.Draw(40, 5, Sample(TPixelFormat::pf24bit).get());
    }
    const std::string emf = Saved(mf);
    std::vector<std::size_t> at;
    // Every fourth byte from 0 that lies more than 4 bytes before the end; a 100-byte file, for
    // example, gives offsets 0 to 92, which is 24 of them.
    for (std::size_t k = 0; k + 4 < emf.size(); k += 4) at.push_back(k);
    CheckReader<TMetafile>(emf, at);
}

TEST(LoaderRobustness, PicturesByContent)
{
    auto src = Sample(TPixelFormat::pf24bit);
    TPngImage png;
    png.Assign(src.get());
    // The same damaged variants go through TPicture, which is given no format and must pick the
    // reader from the bytes, once for a bitmap and once for a PNG.
    for (const std::string& valid : std::vector<std::string>{Saved(*src), Saved(png)})
        for (const auto& c : MalformedVariants(valid, {2, 10, 16, 18, 22}))
            ExpectReadsOrRaises(c, [](const std::string& bytes) {
                TPicture pic;
                rtl::TStringStream s(bytes);
                pic.LoadFromStream(s);
                // Asks for the picture as a bitmap, which makes whatever was read go through
                // conversion as well.
                pic.Bitmap();
            });
}

// Files of a few bytes whose headers declare more pixels than any decoder
// takes (8192 x 8192) are refused on the header, before the room for their
// pixels is taken; a picture at the limit is still read.
TEST(LoaderRobustness, PicturesBeyondThePixelLimitAreRefusedOnTheirHeader)
{
    auto src = Sample(TPixelFormat::pf24bit);
    TJPEGImage jpg;
    jpg.Assign(src.get());
    const std::string jpeg = Saved(jpg);
    // The one run buffer shared by both oversized bitmap cases and by the picture read at the
    // limit.
    const std::string runs("\x04\x01\x00\x01", 4);
    const MalformedCase cases[] = {
        {"PNG 16384 x 16384", tectest::PngOfSize(16384, 16384)},
        {"PNG 8193 x 8192", tectest::PngOfSize(8193, 8192)},
        {"JPEG 16384 x 16384", tectest::JpegOfSize(jpeg, 16384, 16384)},
        {"JPEG 65500 x 65500", tectest::JpegOfSize(jpeg, 65500, 65500)},
        {"bitmap 16384 x 16384", tectest::RleBitmap(16384, 16384, runs)},
        {"bitmap 8193 x 8192", tectest::RleBitmap(8193, 8192, runs)},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeping every file under 1000 bytes means a refusal must rest on the declared size, not
        // on the data running out.
        ASSERT_LT(c.bytes.size(), 1000u);
        TPicture pic;
        rtl::TStringStream s(c.bytes);
        bool refused = false;
        try {
            pic.LoadFromStream(s);
        } catch (const EInvalidGraphic&) {
            refused = true;
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "an absurd allocation";
        }
        EXPECT_TRUE(refused);
    }
    TPicture atLimit;
    // At 8192 x 8192 the same kind of file must load, which shows the limit is inclusive.
    rtl::TStringStream s(tectest::RleBitmap(8192, 8192, runs));
    atLimit.LoadFromStream(s);
    EXPECT_EQ(atLimit.Width(), 8192);
    EXPECT_EQ(atLimit.Height(), 8192);
    EXPECT_EQ(atLimit.Bitmap()->Canvas()->Pixels(0, 8191), RGB(0, 0xFF, 0));
}

} // namespace loader_robustness_test
