// TImageList: pictures kept with their transparency as ARGB images.

#include "platform/gui/ImgList.h"

#include "platform/gui/GraphicsQt.h"
#include "platform/rtl/Resources.h"

namespace gui {

struct TImageList::Impl {
    // One QImage per picture, each FWidth x FHeight. The index a picture is addressed by is its
    // position here, so Delete shifts every later picture down by one.
    std::vector<QImage> images;   // Format_ARGB32, Width x Height each
};

TImageList::TImageList(rtl::TComponent* owner) : rtl::TComponent(owner), FImpl(std::make_unique<Impl>()) {}
TImageList::~TImageList() = default;

void TImageList::Changed()
{
    // A local copy of the handler is called, so a handler that reassigns OnChange during the call
    // does not replace the callable being run.
    if (const auto handler = OnChange) handler(this);
}

void TImageList::SetWidth(int w)
{
    // Sizes of zero or less, and the current size, are ignored. A real change drops every picture,
    // since the stored pieces keep their old size; Clear also fires Changed.
    if (w <= 0 || w == FWidth) return;
    FWidth = w;
    Clear();
}

void TImageList::SetHeight(int h)
{
    if (h <= 0 || h == FHeight) return;
    FHeight = h;
    Clear();
}

int TImageList::Count() const { return static_cast<int>(FImpl->images.size()); }

namespace {

// Cuts an ARGB picture into list-sized pieces.
int AddPieces(std::vector<QImage>& list, const QImage& argb, int w, int h)
{
    // The index of the first new piece is returned, so a strip added in one call is addressed as
    // first, first+1, and so on.
    int first = static_cast<int>(list.size());
    // The number of pieces is the width divided by w, rounded down, and at least 1. A 50-wide
    // strip with w=16 gives 3 pieces and drops columns 48–49. A 10-wide picture gives one piece
    // whose right part stays transparent; rows beyond h are never copied.
    int pieces = std::max(1, argb.width() / w);
    for (int i = 0; i < pieces; ++i) {
        QImage piece(w, h, QImage::Format_ARGB32);
        piece.fill(Qt::transparent);
        QPainter p(&piece);
        // Source mode copies the pixels with their alpha instead of blending them onto the
        // transparent fill.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, argb, i * w, 0, w, h);
        p.end();
        list.push_back(piece);
    }
    return first;
}

} // namespace

int TImageList::Add(const TBitmap* image, const TBitmap* mask)
{
    // Returns -1 without firing Changed when there is no picture or it is empty.
    if (!image || image->Empty()) return -1;
    QImage argb = qt::Image(*image).convertToFormat(QImage::Format_ARGB32);
    if (mask && !mask->Empty()) {
        const QImage& m = qt::Image(*mask);
        // Only the overlap of picture and mask is visited. A pure white mask pixel (alpha ignored)
        // makes the picture pixel fully transparent; a mask smaller than the picture leaves the
        // rest opaque.
        for (int y = 0; y < std::min(argb.height(), m.height()); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
            for (int x = 0; x < std::min(argb.width(), m.width()); ++x)
                if ((m.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) row[x] = 0;
        }
    }
    int first = AddPieces(FImpl->images, argb, FWidth, FHeight);
    Changed();
    return first;
}

int TImageList::AddMasked(const TBitmap* image, TColor maskColor)
{
    if (!image || image->Empty()) return -1;
    // clDefault means the bitmap's own transparent colour is the key.
    TColor key = maskColor == clDefault ? image->TransparentColor() : maskColor;
    int first = AddPieces(FImpl->images, KeyedImage(qt::Image(*image), key), FWidth, FHeight);
    Changed();
    return first;
}

bool TImageList::GetResource(const std::string& name, int width, TColor maskColor)
{
    TBitmap bmp;
    try {
        // A load failure returns false with the list and its size unchanged.
        bmp.LoadFromResourceName(name);
    } catch (const rtl::Exception&) {
        return false;
    }
    // A width of zero or less keeps the current size. A new width takes the bitmap's height and
    // empties the list without Changed; AddMasked fires it afterwards. True is returned even if
    // AddMasked refused the bitmap.
    if (width > 0 && width != FWidth) {
        FWidth = width;
        FHeight = bmp.Height();
        FImpl->images.clear();
    }
    AddMasked(&bmp, maskColor);
    return true;
}

void TImageList::Delete(int index)
{
    // Out-of-range indices are ignored without a notification.
    if (index < 0 || index >= Count()) return;
    FImpl->images.erase(FImpl->images.begin() + index);
    Changed();
}

void TImageList::Clear()
{
    FImpl->images.clear();
    Changed();
}

bool TImageList::GetBitmap(int index, TBitmap* bitmap) const
{
    if (!bitmap || index < 0 || index >= Count()) return false;
    // The result is a 24-bit bitmap with white underneath, so the piece's transparent pixels come
    // out white.
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(FWidth, FHeight);
    bitmap->Canvas()->Brush()->SetColor(clWhite);
    bitmap->Canvas()->FillRect(Rect(0, 0, FWidth, FHeight));
    qt::DrawImage(*bitmap->Canvas(), Rect(0, 0, FWidth, FHeight), FImpl->images[index]);
    return true;
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) const
{
    // A null canvas or a bad index draws nothing.
    if (!canvas || index < 0 || index >= Count()) return;
    const QImage& img = FImpl->images[static_cast<std::size_t>(index)];
    if (enabled) {
        qt::DrawImage(*canvas, Bounds(x, y, FWidth, FHeight), img);
        return;
    }
    // Disabled: grey levels lightened towards the button face.
    QImage grey = img.copy();
    for (int yy = 0; yy < grey.height(); ++yy) {
        QRgb* row = reinterpret_cast<QRgb*>(grey.scanLine(yy));
        for (int xx = 0; xx < grey.width(); ++xx) {
            int g = qGray(row[xx]);
            // Maps grey 0..255 into 128..255: black 0 becomes 128, white 255 becomes 255. Alpha is
            // kept, so transparent pixels stay transparent.
            g = 128 + g / 2;
            row[xx] = qRgba(g, g, g, qAlpha(row[xx]));
        }
    }
    qt::DrawImage(*canvas, Bounds(x, y, FWidth, FHeight), grey);
}

} // namespace gui
