/*
 * Fills an information window with a column of web links and, to its right, a scrolling strip of
 * sample pictures. The constructor adds the icon and the emblem, then calls CreateLinks and
 * CreateSamples, which take their texts and places from the constant tables. The labels and the
 * scroll area stay reachable through the public members Links and ScrollBox1.
 */
#include "info/InternetForm.h"

#include <QLabel>
#include <QScrollArea>

#include "widgets/Artwork.h"
#include "widgets/LinkLabel.h"
#include "widgets/ThemePictures.h"
#include "widgets/ToolPicture.h"

namespace kolbrix::info {

namespace {

struct TLink {
  const char* Address;
  // Set by hand, since the text is not measured; the widest, 273, ends at x = 337, clear of the
  // samples at 424.
  int Width;
};

// Descriptions of the formats the program reads and writes: PNG, JPEG, TIFF, and the Library of
// Congress's pages on every other.
const TLink kLinks[] = {
    {"https://www.w3.org/TR/png/", 177},
    {"https://www.itu.int/rec/T-REC-T.81", 209},
    {"https://libtiff.gitlab.io/libtiff/", 161},
    {"https://www.loc.gov/preservation/digital/formats/", 273},
};
constexpr int kLinkLeft = 64;
constexpr int kFirstLinkTop = 24;
constexpr int kLinkStep = 24;
constexpr int kLinkHeight = 18;

const char* const kSampleFormats[] = {"BMP", "GIF", "JPEG", "PNG", "TIFF", "TGA", "PCX", "PSD"};
// Matched by index with kSampleFormats, so both arrays need the same length. The last entry must
// be the lowest sample, because the height of the scrolled content is worked out from it.
const int kSampleTops[] = {2, 96, 190, 284, 758, 853, 948, 1043};
constexpr QSize kSampleSize(120, 90);
constexpr int kSampleLeft = 2;

}  // namespace

TInternetForm::TInternetForm() : TInfoWindow(QStringLiteral(" Internet"), QSize(kClientWidth, kClientHeight)) {
  setObjectName(QStringLiteral("InternetForm"));
  Image1 = AddClosingIcon(widgets::ThemePicture(QStringLiteral("web-browser"), 32), QPoint(16, 16));
  AddPicture(widgets::LensEmblem(256, QColor(0, 0, 128)), QPoint(158, 70));
  CreateLinks();
  CreateSamples();
}

void TInternetForm::CreateLinks() {
  QFont hoverFont(QStringLiteral("Arial"));
  hoverFont.setPixelSize(13);
  int top = kFirstLinkTop;
  for (const TLink& link : kLinks) {
    const QString address = QString::fromLatin1(link.Address);
    auto* label = new widgets::TAsUrlLabel(this, address, QUrl(address));
    label->setGeometry(kLinkLeft, top, link.Width, kLinkHeight);
    label->HoverFont = hoverFont;
    Links.push_back(label);
    top += kLinkStep;
  }
}

void TInternetForm::CreateSamples() {
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setGeometry(424, 8, 145, 378);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  for (size_t i = 0; i < std::size(kSampleFormats); ++i) {
    auto* sample = new QLabel(content);
    sample->setPixmap(widgets::FormatSample(static_cast<int>(i), QString::fromLatin1(kSampleFormats[i]), kSampleSize));
    sample->setGeometry(QRect(QPoint(kSampleLeft, kSampleTops[i]), kSampleSize));
  }
  // The height is 1043 + 90 + 2 = 1135, against 378 visible. The size has to be set before
  // setWidget, which would otherwise take the size hint of a widget that has no layout.
  content->resize(ScrollBox1->width(), kSampleTops[std::size(kSampleTops) - 1] + kSampleSize.height() + kSampleLeft);
  // The scroll area takes ownership of content here, and with it of the sample labels.
  ScrollBox1->setWidget(content);
  ScrollBox1->viewport()->setAutoFillBackground(false);
}

}  // namespace kolbrix::info
