// Markup pictures: decoding PNG, JPEG, BMP and GIF frames, animation steps,
// address schemes, the cache and the container, and images drawn from them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MarkupFixture.h"
#include "TestPaths.h"
#include "htmltext/GrdHTMLE.h"
#include "htmltext/PictureContainer.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"

using namespace htmltext;
using namespace markuptest;

namespace {

// Full path of the three-frame test GIF that the frame, step and markup tests all load.
std::string Gif3() { return tectest::DataFile("htmltext/frames3.gif"); }

// The colour of a decoded frame's pixel.
gui::TColor FramePixel(const THTMLPicture& p, int x, int y)
{
    // Paints the current decoded frame at 0,0 over a white bitmap of the frame's size, so a
    // transparent pixel reads back as clWhite and coordinates are the frame's own, not the logical
    // screen's.
    gui::TBitmap b(p.Width(), p.Height());
    b.Canvas()->Brush()->SetColor(gui::clWhite);
    b.Canvas()->FillRect(gui::Rect(0, 0, p.Width(), p.Height()));
    b.Canvas()->Draw(0, 0, p.Decoded());
    return b.Canvas()->Pixels(x, y);
}

} // namespace

// The three-frame GIF has a first frame 4 wide on a 6 by 6 logical screen. Frames 2 and 3 sit at
// offsets (2,1) and (1,2), and the frame pixel at (2,2) is red, green and blue in turn.
TEST(HTMLPicture, GifFramesOffsetsAndDelays)
{
    THTMLPicture p;
    p.LoadFromFile(Gif3());
    ASSERT_FALSE(p.Empty());
    EXPECT_TRUE(p.IsGIF());
    EXPECT_EQ(p.FrameCount(), 3);
    EXPECT_EQ(p.Width(), 4);
    EXPECT_EQ(p.MaxWidth(), 6);
    EXPECT_EQ(p.MaxHeight(), 6);
    EXPECT_EQ(FramePixel(p, 2, 2), gui::RGB(255, 0, 0));
    EXPECT_EQ(FramePixel(p, 0, 0), gui::clWhite);   // the transparent index shows the background

    int changes = 0;
    // Moving from frame 1 to frame 2 with SetFrame must raise OnFrameChange exactly once.
    p.OnFrameChange = [&](rtl::TObject*) { ++changes; };
    p.SetFrame(2);
    EXPECT_EQ(changes, 1);
    // These give the current frame's offset within the logical screen; FramePixel ignores them
    // because it draws the frame at 0,0.
    EXPECT_EQ(p.FrameXPos(), 2);
    EXPECT_EQ(p.FrameYPos(), 1);
    EXPECT_EQ(FramePixel(p, 2, 2), gui::RGB(0, 255, 0));
    p.SetFrame(3);
    EXPECT_EQ(p.FrameXPos(), 1);
    EXPECT_EQ(p.FrameYPos(), 2);
    EXPECT_EQ(FramePixel(p, 2, 2), gui::RGB(0, 0, 255));

    // Packed byte 0x09: transparency bit set, disposal method 2 (restore
    // to background) in bits 2 to 4.
    EXPECT_EQ(p.GetFrameDelay(1), 10);
    // Unlike GetFrameDelay, these take no frame number.
    EXPECT_TRUE(p.FrameTransparent());
    EXPECT_EQ(p.FrameDisposal(), 2);
    // A frame number past FrameCount (3 here) gives a delay of -1 rather than throwing.
    EXPECT_EQ(p.GetFrameDelay(4), -1);

    // Stepping wraps at both ends: next from frame 3 gives 1, and prev from 1 gives 3 again.
    p.FrameNext();
    EXPECT_EQ(p.Frame(), 1);
    p.FramePrev();
    EXPECT_EQ(p.Frame(), 3);
}

// Step reports whether the frame changed. With this GIF's delays the first two steps leave frame 1
// in place, and after that every step moves on, wrapping from 3 back to 1.
TEST(HTMLPicture, StepFollowsTheFrameDelays)
{
    THTMLPicture p;
    p.LoadFromFile(Gif3());
    std::vector<bool> changed;
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
        changed.push_back(p.Step());
        frames.push_back(p.Frame());
    }
    EXPECT_EQ(changed, (std::vector<bool>{false, false, true, true, true, true}));
    EXPECT_EQ(frames, (std::vector<int>{1, 1, 2, 3, 1, 2}));

    // A GIF with no frame markers counts 0 frames, not the -1 of a BMP or an empty picture. Its
    // MaxWidth equals its Width, and Step never changes it.
    THTMLPicture still;
    still.LoadFromFile(tectest::DataFile("htmltext/still.gif"));
    EXPECT_EQ(still.FrameCount(), 0);
    EXPECT_EQ(still.MaxWidth(), still.Width());
    EXPECT_EQ(still.Width(), 6);
    EXPECT_FALSE(still.Step());
    EXPECT_FALSE(still.Step());
    EXPECT_FALSE(still.Step());
}

// "GIF8" throws and is not taken for a GIF. "GIF89" counts as a GIF, so IsGIF stays true, yet it
// still throws the invalid-format message.
TEST(HTMLPicture, GifRecognitionAndErrors)
{
    THTMLPicture p;
    rtl::TStringStream four("GIF8");
    EXPECT_THROW(p.LoadFromStream(four), rtl::Exception);
    EXPECT_FALSE(p.IsGIF());
    rtl::TStringStream five("GIF89");
    try {
        p.LoadFromStream(five);
        FAIL() << "five bytes are no picture";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Could not load image. Invalid format");
    }
    EXPECT_TRUE(p.IsGIF());

    // LoadFromFile, unlike LoadFromStream, does not throw here: a file of junk bytes and a missing
    // file both just leave the picture empty.
    auto dir = tectest::ScratchDir("htmlpic");
    std::ofstream(dir / "junk.png") << "not a picture";
    THTMLPicture q;
    EXPECT_NO_THROW(q.LoadFromFile((dir / "junk.png").string()));
    EXPECT_TRUE(q.Empty());
    EXPECT_NO_THROW(q.LoadFromFile((dir / "missing.png").string()));
    EXPECT_TRUE(q.Empty());
}

TEST(HTMLPicture, FormatsThroughMarkupFromFiles)
{
    auto dir = tectest::ScratchDir("htmlimg");
    gui::TBitmap src(7, 5);
    src.Canvas()->Brush()->SetColor(gui::RGB(255, 0, 0));
    src.Canvas()->FillRect(gui::Rect(0, 0, 7, 5));
    src.SaveToFile((dir / "p.bmp").string());
    gui::TPngImage png;
    png.Assign(&src);
    png.SaveToFile((dir / "p.png").string());
    gui::TJPEGImage jpg;
    jpg.Assign(&src);
    // Top quality keeps the JPEG close enough to pure red for the > 240 and < 20 checks below.
    jpg.SetCompressionQuality(100);
    jpg.SaveToFile((dir / "p.jpg").string());

    THTMLPicture bmp;
    bmp.LoadFromFile((dir / "p.bmp").string());
    // A BMP is not animated and counts -1 frames, unlike a still GIF's 0.
    EXPECT_EQ(bmp.FrameCount(), -1);
    EXPECT_EQ(bmp.FrameCount(), -1);

    for (const char* name : {"p.bmp", "p.png", "p.jpg"}) {
        Canvas cv;
        // Each format gets a fresh cache. A count of 1 after the second draw of the same URL shows
        // the picture was found, not added again.
        THTMLPictureCache cache;
        TMarkupOptions o;
        o.PictureCache = &cache;
        std::string url = "FILE://" + (dir / name).string();
        TMarkupResult r;
        DrawMarkupText(TMarkupDialect::mdGrid, cv.C(), "<img src=\"" + url + "\">a", gui::Rect(0, 0, 300, 100), o, r);
        // The image's 7 pixels plus one character's width for the "a".
        EXPECT_EQ(r.XSize, 7 + kCharW) << name;
        EXPECT_EQ(cache.Count(), 1);
        gui::TColor c = cv.C().Pixels(3, 2);   // images hang from the line top
        EXPECT_GT(gui::GetRValue(c), 240) << name;
        EXPECT_LT(gui::GetGValue(c), 20) << name;
        // The same source again comes from the cache.
        DrawMarkupText(TMarkupDialect::mdGrid, cv.C(), "<img src=\"" + url + "\">", gui::Rect(0, 0, 300, 100), o, r);
        EXPECT_EQ(cache.Count(), 1);
    }

    // An animated GIF from a file: its logical screen is the room it takes.
    Canvas cv;
    THTMLPictureCache cache;
    TMarkupOptions o;
    o.PictureCache = &cache;
    TMarkupResult r;
    DrawMarkupText(TMarkupDialect::mdGrid, cv.C(), "<img src=\"file://" + Gif3() + "\">", gui::Rect(0, 0, 300, 100), o, r);
    // The width is the logical screen's 6, not the first frame's 4.
    EXPECT_EQ(r.XSize, 6);
    EXPECT_EQ(cv.C().Pixels(1 + 2, 2), gui::RGB(255, 0, 0));
}

TEST(HTMLPicture, AddressesCacheAndContainer)
{
    THTMLPicture web;
    // With asynch off, LoadFromURL returns only once the fetch has ended, so Empty and ID can be
    // checked at once. A failed fetch leaves the picture empty but keeps the address as ID and
    // URL.
    web.SetAsynch(false);
    web.LoadFromURL("http://example.invalid/a.png");
    EXPECT_TRUE(web.Empty());
    EXPECT_EQ(web.ID(), "http://example.invalid/a.png");
    EXPECT_EQ(web.URL(), web.ID());
    THTMLPicture async;
    // By default the load is still running when LoadFromURL returns: Busy is true and no ID is set
    // yet.
    async.LoadFromURL("http://example.invalid/a.png");
    EXPECT_TRUE(async.Busy());
    EXPECT_EQ(async.ID(), "");
    THTMLPicture fileOnly;
    fileOnly.LoadFromURL("FILE://");
    EXPECT_EQ(fileOnly.ID(), "FILE://");
    EXPECT_TRUE(fileOnly.Empty());
    THTMLPicture res;
    res.LoadFromURL("res://testgif");
    EXPECT_FALSE(res.Empty());
    EXPECT_EQ(res.ID(), "res://testgif");
    EXPECT_EQ(res.FrameCount(), 3);
    THTMLPicture none;
    // A missing resource name leaves the picture empty, whereas a missing numeric ID throws.
    EXPECT_NO_THROW(none.LoadFromResourceName("NO_SUCH_RESOURCE"));
    EXPECT_TRUE(none.Empty());
    EXPECT_THROW(none.LoadFromResourceID(987654), rtl::Exception);

    THTMLPictureCache cache;
    THTMLPicture* a = cache.AddPicture();
    a->SetID("http://x/A.png");
    // The cache matches IDs with case: the lower-case spelling finds nothing.
    EXPECT_EQ(cache.FindPicture("http://x/A.png"), a);
    EXPECT_EQ(cache.FindPicture("http://x/a.png"), nullptr);

    // Container lookup by name ignores case and returns the first matching item's picture, so
    // "logo" finds "Logo" ahead of "LOGO".
    TPictureContainer pc(nullptr);
    TPictureItem* first = pc.Items()->Add();
    first->SetName("Logo");
    TPictureItem* second = pc.Items()->Add();
    second->SetName("LOGO");
    EXPECT_EQ(pc.FindPicture("logo"), first->Picture());
    EXPECT_EQ(pc.FindPicture("other"), nullptr);
    EXPECT_EQ(pc.Version(), "1.0.0.0");
    // A TPictureItem refuses a THTMLPicture as an Assign source.
    EXPECT_THROW(first->Assign(a), rtl::EConvertError);

    THTMLPicture copy;
    // Assign copies the picture and its ID. Assign(nullptr) empties it, and an empty picture saves
    // no bytes.
    copy.Assign(&res);
    EXPECT_FALSE(copy.Empty());
    EXPECT_EQ(copy.ID(), "res://testgif");
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
    rtl::TMemoryStream out;
    copy.SaveToStream(out);
    EXPECT_EQ(out.Size(), 0);
}

TEST(HTMLPicture, AssignCountsTheNewFramesAndContainersStreamTheirPictures)
{
    THTMLPicture animated, still, target;
    animated.LoadFromFile(Gif3());
    still.LoadFromFile(tectest::DataFile("htmltext/still.gif"));
    ASSERT_EQ(animated.FrameCount(), 3);
    ASSERT_EQ(still.FrameCount(), 0);  // no frame markers: a still picture
    // The frame count follows each new source: 3 from the animation, 0 from the still GIF and -1
    // after nullptr.
    target.Assign(&animated);
    EXPECT_EQ(target.FrameCount(), 3);
    target.Assign(&still);
    EXPECT_EQ(target.FrameCount(), 0);
    target.Assign(nullptr);
    EXPECT_EQ(target.FrameCount(), -1);

    // A container through the component stream: names, tags and bytes.
    TPictureContainer source(nullptr);
    source.SetName("Pictures");
    for (const THTMLPicture* p : {&animated, &still}) {
        TPictureItem* item = source.Items()->Add();
        item->SetName(p == &animated ? "Anim" : "Still");
        item->SetTag(p == &animated ? 7 : 0);
        item->SetPicture(p);
    }
    rtl::TMemoryStream stream;
    // The read-back items must carry the same names, tags and picture bytes, and the animation's
    // frames are counted again on load.
    rtl::WriteComponentToStream(stream, &source);
    stream.SetPosition(0);
    TPictureContainer back(nullptr);
    rtl::ReadComponentFromStream(stream, &back);
    ASSERT_EQ(back.Items()->Count(), 2);
    EXPECT_EQ(back.Items()->Items(0)->Name(), "Anim");
    EXPECT_EQ(back.Items()->Items(0)->Tag(), 7);
    EXPECT_EQ(back.Items()->Items(0)->Picture()->Bytes(), animated.Bytes());
    EXPECT_EQ(back.Items()->Items(0)->Picture()->FrameCount(), 3);
    EXPECT_EQ(back.Items()->Items(1)->Picture()->Bytes(), still.Bytes());
    // FindPicture on the read-back container ignores case as well.
    EXPECT_FALSE(back.FindPicture("still")->Empty());
    EXPECT_EQ(back.FindPicture("still")->Width(), still.Width());
}
