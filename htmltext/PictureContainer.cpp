// THTMLPicture, the picture cache and the picture container.

#include "htmltext/PictureContainer.h"

#include <algorithm>
#include <cmath>

#include "htmltext/PictureDecode.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Resources.h"
#include "platform/rtl/Strings.h"

namespace htmltext {

namespace {

// Reads a little-endian 16-bit value at p, or 0 when p+1 is past the end; for example, the bytes
// 40 01 give 320.
uint16_t Word(const std::vector<uint8_t>& d, std::size_t p)
{
    if (p + 1 >= d.size()) return 0;
    return static_cast<uint16_t>(d[p] | (d[p + 1] << 8));
}

} // namespace

std::string VersionText(uint32_t n)
{
    return std::to_string((n >> 24) & 0xFF) + "." + std::to_string((n >> 16) & 0xFF) + "." +
           std::to_string((n >> 8) & 0xFF) + "." + std::to_string(n & 0xFF);
}

// ---------------------------------------------------------------- THTMLPicture

THTMLPicture::THTMLPicture() = default;
THTMLPicture::~THTMLPicture() = default;

int THTMLPicture::Width() const { return FPicture ? FPicture->Width() : 0; }
int THTMLPicture::Height() const { return FPicture ? FPicture->Height() : 0; }

int THTMLPicture::MaxWidth() const
{
    if (!FPicture) return 0;
    // FAnimMaxX is set from the GIF logical screen when a GIF with frames is decoded, and is 0
    // otherwise, so the width is returned in its place.
    return FAnimMaxX > 0 ? FAnimMaxX : Width();
}

int THTMLPicture::MaxHeight() const
{
    if (!FPicture) return 0;
    return FAnimMaxY > 0 ? FAnimMaxY : Height();
}

bool THTMLPicture::IsGIF() const
{
    // Checking the four bytes "GIF8" accepts both GIF87a and GIF89a.
    return FData.size() > 4 && FData[0] == 'G' && FData[1] == 'I' && FData[2] == 'F' && FData[3] == '8';
}

// A graphic control extension (21 F9 04) directly followed by an image
// descriptor (2C) marks a frame.  This is a byte pattern search, so the same
// bytes inside compressed data count too.
std::vector<std::size_t> THTMLPicture::FrameMarkers() const
{
    std::vector<std::size_t> out;
    const std::size_t n = FData.size();
    // Stopping at p + 9 < n keeps FData[p + 8] in range. Fields read after a marker go through
    // Word, which returns 0 past the end.
    for (std::size_t p = 0; p + 9 < n; ++p)
        if (FData[p] == 0x21 && FData[p + 1] == 0xF9 && FData[p + 2] == 0x04 && FData[p + 8] == 0x2C)
            out.push_back(p);
    return out;
}

int THTMLPicture::FrameCount() const
{
    // The count is cached in a mutable field, and Assign resets it so that new bytes are counted
    // again. Non-GIF data is not cached and is checked again on each call.
    if (FFrameCount != -1) return FFrameCount;
    if (!IsGIF()) return -1;
    FFrameCount = static_cast<int>(FrameMarkers().size());
    return FFrameCount;
}

int THTMLPicture::GetFrameDelay(int n)
{
    // Frames are numbered from 1; 0 or a number beyond the last marker gives -1.
    if (!IsGIF() || n < 1) return -1;
    std::vector<std::size_t> marks = FrameMarkers();
    if (static_cast<std::size_t>(n) > marks.size()) return -1;
    std::size_t p = marks[static_cast<std::size_t>(n - 1)];
    // As side effects, the frame's transparency bit (bit 0) and its disposal method are stored for
    // FrameTransparent and FrameDisposal.
    uint8_t packed = FData[p + 3];
    FFrameTransp = (packed & 1) != 0;
    // The disposal method occupies bits 2 to 4 of the packed byte.
    FFrameDisposal = static_cast<uint16_t>((packed >> 2) & 7);
    // The delay bytes 0A 00 give 10, which is 100 ms.
    return Word(FData, p + 4);
}

void THTMLPicture::DecodePicture()
{
    // Offsets and the logical screen are reset, so they stay 0 unless a GIF frame is found.
    FFrameXPos = FFrameYPos = 0;
    FAnimMaxX = FAnimMaxY = 0;
    std::vector<uint8_t> chosen;
    const std::vector<uint8_t>* bytes = &FData;
    if (IsGIF() && FrameCount() > 0) {
        // Bytes 6 to 9 of a GIF hold the logical screen's width and height.
        FAnimMaxX = Word(FData, 6);
        FAnimMaxY = Word(FData, 8);
        // Header, colour table and whatever precedes the first frame, then
        // the requested frame and everything after it: the decoder shows
        // the first image it meets, which is the requested one.
        chosen.reserve(FData.size());
        int k = 1;
        bool skip = false;
        std::vector<std::size_t> marks = FrameMarkers();
        std::size_t next = 0;
        // With FFrame 2 and markers m1, m2 and m3, copying stops at m1 (k becomes 2, and 2 >= 2)
        // and resumes at m2 (k becomes 3), so frame 1 is cut out and frames 2 and 3 stay. With
        // FFrame 1, nothing is skipped. With a frame past the last marker, only the bytes before
        // m1 remain.
        for (std::size_t p = 0; p < FData.size(); ++p) {
            if (next < marks.size() && marks[next] == p) {
                ++next;
                if (k == FFrame) {
                    // After a marker at p, the image descriptor starts at p+8, so its left, top,
                    // width and height are at p+9, p+11, p+13 and p+15.
                    FFrameXPos = Word(FData, p + 9);
                    FFrameYPos = Word(FData, p + 11);
                    FFrameXSize = Word(FData, p + 13);
                    FFrameYSize = Word(FData, p + 15);
                }
                ++k;
                skip = FFrame >= k;
            }
            if (!skip) chosen.push_back(FData[p]);
        }
        bytes = &chosen;
    }
    if (bytes->empty()) throw rtl::Exception("Empty image stream created");
    // The old picture is dropped before decoding, so after a decoding error Decoded returns
    // nullptr.
    FPicture.reset();
    std::unique_ptr<gui::TGraphic> pic = DecodeImageBytes(bytes->data(), bytes->size());
    if (!pic) throw rtl::Exception("Could not load image. Invalid format");
    if (pic->Empty()) throw rtl::Exception("Could not load image");
    FPicture = std::move(pic);
}

void THTMLPicture::StoreBytes(rtl::TStream& stream)
{
    // The whole content read from the stream replaces any bytes stored earlier.
    std::string all = stream.ReadAll();
    FData.assign(all.begin(), all.end());
}

void THTMLPicture::LoadFromFile(const std::string& fileName)
{
    // A file that cannot be read leaves the picture empty; what a handler
    // of the change raises reaches the caller.
    try {
        rtl::TFileStream f(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
        StoreBytes(f);
        // FIsEmpty is cleared before decoding, and the catch sets it again, so Changed runs only
        // after a successful decode.
        FIsEmpty = false;
        DecodePicture();
    } catch (const std::exception&) {
        FIsEmpty = true;
        return;
    }
    Changed();
}

void THTMLPicture::LoadFromStream(rtl::TStream& stream)
{
    StoreBytes(stream);
    FIsEmpty = false;
    // Decoding errors propagate and skip Changed, but the bytes stay stored.
    DecodePicture();
    Changed();
}

void THTMLPicture::ReadData(rtl::TStream& stream)
{
    StoreBytes(stream);
    FIsEmpty = false;
    // There is no Changed here, because this path serves the reading of the form stream.
    DecodePicture();
}

void THTMLPicture::DefineProperties(rtl::TFiler& filer)
{
    gui::TGraphic::DefineProperties(filer);
    // The last argument tells the filer whether there is data, so a picture without bytes writes
    // no Data property.
    filer.DefineBinaryProperty(
        "Data", [this](rtl::TStream& s) { ReadData(s); }, [this](rtl::TStream& s) { WriteData(s); },
        !FData.empty());
}

void THTMLPicture::SaveToStream(rtl::TStream& stream) const
{
    if (!FData.empty()) stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void THTMLPicture::LoadFromResourceName(const std::string& name)
{
    const rtl::TResource* res = rtl::FindResource(name, rtl::TResourceType::RCData);
    // Checking first makes a missing name load nothing instead of raising from the resource
    // stream.
    if (!res) return;
    rtl::TResourceStream s(name, rtl::TResourceType::RCData);
    LoadFromStream(s);
}

void THTMLPicture::LoadFromResourceID(int id)
{
    rtl::TResourceStream s(id, rtl::TResourceType::RCData);
    LoadFromStream(s);
}

void THTMLPicture::LoadFromURL(const std::string& url)
{
    std::string up = rtl::UpperCase(url);
    if (up.rfind("RES://", 0) == 0) {
        FID = url;
        std::string rest = url.substr(6);
        if (!rest.empty()) LoadFromResourceName(rest);
    } else if (up.rfind("FILE://", 0) == 0) {
        FID = url;
        std::string rest = url.substr(7);
        if (!rest.empty()) LoadFromFile(rest);
    } else if (!FAsynch) {
        FURL = url;
        FID = url;
    } else if (!FThreadBusy) {
        // Nothing is fetched over a network: the request is only recorded,
        // and the picture stays busy and empty.
        FURL = url;
        FThreadBusy = true;
    }
}

void THTMLPicture::SetFrame(int value)
{
    FFrame = value;
    // Without bytes, only the number is stored, and loading later decodes that frame.
    if (!FData.empty()) {
        DecodePicture();
        if (const auto handler = OnFrameChange) handler(this);
    }
}

void THTMLPicture::FrameNext()
{
    int count = FrameCount();
    ++FFrame;
    // Moving past the last frame wraps to 1; for example, with a count of 3, frame 3 goes to 1.
    if (FFrame > count) FFrame = 1;
}

void THTMLPicture::FramePrev()
{
    --FFrame;
    // Moving below 1 wraps to the last frame, or to 1 when no frames are counted.
    if (FFrame < 1) FFrame = std::max(1, FrameCount());
}

bool THTMLPicture::Step()
{
    // Reads the cached count, which DecodePicture fills for GIF data, so single-frame and non-GIF
    // pictures never animate.
    if (FFrameCount < 2 || FIsEmpty) return false;
    bool changed = false;
    if (FNextCount == -1) FNextCount = GetFrameDelay(FFrame);
    // Each tick counts as 10 hundredths of a second, and FNextCount accumulates the delays. With a
    // delay of 10 and FTimerCount starting at -1, the comparisons use -10, 0 and 10, so the frame
    // first changes on the third tick and the next due time becomes 20.
    if (static_cast<int64_t>(FTimerCount) * 10 >= FNextCount) {
        FrameNext();
        DecodePicture();
        // max(0, …) keeps a missing delay of -1 from moving the due time back.
        FNextCount += std::max(0, GetFrameDelay(FFrame));
        changed = true;
    }
    ++FTimerCount;
    return changed;
}

void THTMLPicture::Assign(const rtl::TPersistent* source)
{
    // Everything is reset first, so a source that is not a THTMLPicture leaves an empty picture
    // with no bytes.
    FIsEmpty = true;
    FPicture.reset();
    FFrameCount = -1;
    FNextCount = -1;
    FTimerCount = -1;
    SetFrame(1);
    const auto* src = dynamic_cast<const THTMLPicture*>(source);
    if (!src) {
        FData.clear();
        FFrameCount = -1;
        return;
    }
    FStretched = src->FStretched;
    FFrame = src->FFrame;
    FID = src->FID;
    FData = src->FData;
    FFrameCount = -1;  // counted again from the new bytes
    FIsEmpty = false;
    // The source's frame number was copied before this decode, so the same frame is shown.
    DecodePicture();
    Changed();
}

void THTMLPicture::Draw(gui::TCanvas& canvas, const gui::TRect& r) const
{
    if (FIsEmpty || !FPicture) return;
    if (FStretched) {
        canvas.StretchDraw(r, FPicture.get());
        return;
    }
    // Natural size for the target device.
    int w = static_cast<int>(std::lround(FPicture->Width() * static_cast<double>(canvas.GetDeviceCaps(gui::LOGPIXELSX)) / FLogPixX));
    int h = static_cast<int>(std::lround(FPicture->Height() * static_cast<double>(canvas.GetDeviceCaps(gui::LOGPIXELSY)) / FLogPixY));
    if (w == FPicture->Width() && h == FPicture->Height())
        canvas.Draw(r.Left, r.Top, FPicture.get());
    else
        canvas.StretchDraw(gui::Bounds(r.Left, r.Top, w, h), FPicture.get());
}

// ------------------------------------------------------------ THTMLPictureCache

THTMLPicture* THTMLPictureCache::AddPicture()
{
    // The cache owns each picture, and the returned pointer lives until ClearPictures or the
    // cache's destruction.
    FItems.push_back(std::make_unique<THTMLPicture>());
    return FItems.back().get();
}

THTMLPicture* THTMLPictureCache::FindPicture(const std::string& id) const
{
    // The comparison is exact and case-sensitive, and the first match wins.
    for (const auto& p : FItems)
        if (p->ID() == id) return p.get();
    return nullptr;
}

bool THTMLPictureCache::Animate()
{
    bool any = false;
    // Every picture is stepped even after one has changed, so all their tick counters advance
    // together.
    for (const auto& p : FItems)
        if (p->Step()) any = true;
    return any;
}

// ------------------------------------------------------------ container classes

RTL_PUBLISHED(TPictureItem)
{
    c.Property("Picture", &TPictureItem::Picture, &TPictureItem::SetPicture);
    c.Property("Name", &TPictureItem::Name, &TPictureItem::SetName);
    c.Property("Tag", &TPictureItem::Tag, &TPictureItem::SetTag);
}

TPictureItem::TPictureItem(rtl::TCollection* collection)
    : rtl::TCollectionItem(collection), FPicture(std::make_unique<THTMLPicture>())
{
}

TPictureItem::~TPictureItem() = default;

void TPictureItem::Assign(const rtl::TPersistent* source)
{
    const auto* src = dynamic_cast<const TPictureItem*>(source);
    if (!src) throw rtl::EConvertError("Invalid class typecast");
    FName = src->FName;
    FTag = src->FTag;
    // The picture is copied through Assign, so each item keeps its own THTMLPicture.
    FPicture->Assign(src->FPicture.get());
}

RTL_PUBLISHED(TPictureCollection) {}

TPictureCollection::TPictureCollection(rtl::TComponent* owner)
    : rtl::TOwnedCollection(owner, TPictureItem::StaticClassInfo())
{
}

bool TPictureCollection::Animate()
{
    bool any = false;
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Picture()->Step()) any = true;
    return any;
}

RTL_PUBLISHED(TPictureContainer)
{
    c.Property("Items", &TPictureContainer::Items, &TPictureContainer::SetItems);
    c.Property("Version", &TPictureContainer::Version, &TPictureContainer::SetVersion);
}

TPictureContainer::TPictureContainer(rtl::TComponent* owner)
    : rtl::TComponent(owner), FItems(new TPictureCollection(this))
{
}

// The container owns the collection, including one handed to SetItems.
TPictureContainer::~TPictureContainer() { delete FItems; }

void TPictureContainer::SetItems(TPictureCollection* value)
{
    // The current collection is ignored so that it is not deleted while still held, and nullptr is
    // ignored so FItems is never null.
    if (!value || value == FItems) return;
    delete FItems;
    FItems = value;
}

THTMLPicture* TPictureContainer::FindPicture(const std::string& name) const
{
    // Both sides are upper-cased, so "Logo" finds an item named "LOGO", and the first match wins.
    std::string up = rtl::UpperCase(name);
    for (int i = 0; i < FItems->Count(); ++i) {
        TPictureItem* item = FItems->Items(i);
        if (rtl::UpperCase(item->Name()) == up) return item->Picture();
    }
    return nullptr;
}

} // namespace htmltext
