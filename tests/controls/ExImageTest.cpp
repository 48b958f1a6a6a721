// The picture graphic: sizes from HIMETRIC, keeping the loaded bytes, and
// what a failed load leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ControlsFixture.h"
#include "controls/ExImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Resources.h"

using namespace controls;
using namespace gui;

namespace {

// A BMP file of w x h pixels in one colour.
rtl::TMemoryStream BmpBytes(int w, int h, TColor colour)
{
    TBitmap b(w, h);
    b.Canvas()->Brush()->SetColor(colour);
    b.Canvas()->FillRect(TRect{0, 0, w, h});
    rtl::TMemoryStream s;
    b.SaveToStream(s);
    // The stream is rewound after saving, so a load starts at the first byte of the BMP rather
    // than at the end where SaveToStream left the position.
    s.SetPosition(0);
    return s;
}

// Saves the picture back out as a string so a test can compare it with the bytes it was loaded
// from; for an emptied picture the last test expects an empty string.
std::string Bytes(const TExImage& img)
{
    rtl::TStringStream out;
    img.SaveToStream(out);
    return out.DataString();
}

} // namespace

TEST(ExImage, SizesAndBytesOfALoadedPicture)
{
    rtl::TMemoryStream bmp = BmpBytes(96, 48, clRed);
    TExImage img;
    int changes = 0;
    img.OnChange = [&](rtl::TObject*) { ++changes; };
    EXPECT_TRUE(img.Empty());
    EXPECT_EQ(img.Width(), 0);
    img.LoadFromStream(bmp);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(img.Empty());
    // 2540 HIMETRIC units make one inch, so the expected pair of 2540 and 96 implies 96 pixels per
    // inch.
    EXPECT_EQ(img.HimetricWidth(), 2540);
    EXPECT_EQ(img.Width(), 96);
    EXPECT_EQ(img.Height(), 48);
    EXPECT_EQ(Bytes(img), std::string(bmp.View()));
    // Drawn stretched into the rectangle.
    TBitmap target(20, 10);
    target.Canvas()->StretchDraw(TRect{0, 0, 20, 10}, &img);
    // ColorToRGB turns the canvas colour into plain RGB, so the bottom-right pixel of the 20 x 10
    // stretch can be compared with red.
    EXPECT_EQ(ColorToRGB(target.Canvas()->Pixels(19, 9)), static_cast<TColor>(clRed));
}

TEST(ExImage, BytesThatAreNoPicture)
{
    const auto dir = std::filesystem::temp_directory_path() / "tec-eximage";
    std::filesystem::create_directories(dir);
    const std::string text = (dir / "notes.txt").string();
    {
        rtl::TFileStream f(text, rtl::fmCreate);
        f.WriteString("not a picture at all");
    }
    TExImage img;
    int changes = 0;
    img.OnChange = [&](rtl::TObject*) { ++changes; };
    // A file that is not a picture loads as empty, fires no OnChange and raises nothing, since the
    // test goes on to the next line.
    img.LoadFromFile(text);
    EXPECT_TRUE(img.Empty());
    EXPECT_EQ(changes, 0);
    img.LoadFromFile((dir / "missing.png").string());
    EXPECT_TRUE(img.Empty());

    // A failed stream load raises and keeps the previous picture with its bytes.
    rtl::TMemoryStream bmp = BmpBytes(8, 8, clBlue);
    img.LoadFromStream(bmp);
    rtl::TStringStream junk("GIF89a but not really");
    try {
        img.LoadFromStream(junk);
        FAIL() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Could not load image. Invalid format");
    }
    EXPECT_FALSE(img.Empty());
    EXPECT_EQ(img.Width(), 8);
    EXPECT_EQ(Bytes(img), std::string(bmp.View()));
    // Only the good BMP load fired OnChange; the failed load fired none.
    EXPECT_EQ(changes, 1);
}

TEST(ExImage, AssignCopiesOrEmpties)
{
    rtl::TMemoryStream bmp = BmpBytes(10, 5, clGreen);
    TExImage a, b;
    a.LoadFromStream(bmp);
    int changes = 0;
    b.OnChange = [&](rtl::TObject*) { ++changes; };
    b.Assign(&a);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(Bytes(b), Bytes(a));
    TExImage empty;
    // Assigning an empty picture empties b without an OnChange, while Assign(nullptr) below fires
    // one, taking the count from 1 to 2.
    b.Assign(&empty);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(changes, 1);
    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(Bytes(b).empty());
}

TEST(ExImage, VistaOrLaterFollowsTheSystemRecord)
{
    controls_test::CleanSystem clean;
    EXPECT_TRUE(IsVistaOrLater());
    // After the record is replaced, IsVistaOrLater reports false, so its answer follows the system
    // record rather than a fixed value.
    sys::SetSystemInfo({5, 1, 6, false});
    EXPECT_FALSE(IsVistaOrLater());
}

TEST(ExImage, LoadsRawDataResourcesByNameAndNumber)
{
    // These are static, so the pointer and size handed to RegisterResources stay valid after the
    // test body returns.
    static const rtl::TMemoryStream bytes = BmpBytes(24, 12, clBlue);
    static std::vector<uint8_t> data;
    data.assign(reinterpret_cast<const uint8_t*>(bytes.Memory()),
                reinterpret_cast<const uint8_t*>(bytes.Memory()) + bytes.View().size());
    data.push_back(0);
    static const rtl::TResource res[] = {
        {"EXIMAGE_TEST_PICTURE", 31701, rtl::TResourceType::RCData, data.data(), data.size() - 1},
    };
    rtl::RegisterResources(res, 1);
    // Both loads, by name and by number, reach the one registered entry and must yield the same
    // width, change count and bytes.
    for (int byNumber : {0, 1}) {
        TExImage img;
        int changes = 0;
        img.OnChange = [&](rtl::TObject*) { ++changes; };
        if (byNumber) img.LoadFromResourceID(31701);
        else img.LoadFromResourceName("EXIMAGE_TEST_PICTURE");
        EXPECT_EQ(img.Width(), 24) << byNumber;
        EXPECT_EQ(changes, 1) << byNumber;
        EXPECT_EQ(Bytes(img), std::string(bytes.View())) << byNumber;
    }
    TExImage none;
    // An ID that was never registered raises EResNotFound and leaves the image empty.
    EXPECT_THROW(none.LoadFromResourceID(31702), rtl::EResNotFound);
    EXPECT_TRUE(none.Empty());
}
