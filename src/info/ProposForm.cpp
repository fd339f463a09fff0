/*
 * Builds the About window from the top down: emblem and logo, three centred lines, a strip that is
 * given the list of abilities, and two links. Every place is a fixed pixel position, so fonts are
 * sized in pixels too. The constructor does the upper part and leaves the two link rows to
 * CreateLinks.
 */
#include "info/ProposForm.h"

#include <QDir>
#include <QLabel>
#include <QUrl>

#include "platform/HelpViewer.h"
#include "widgets/Artwork.h"
#include "widgets/LinkLabel.h"
#include "widgets/TextFader.h"

namespace kolbrix::info {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kMaroon(128, 0, 0);
constexpr int kTextLeft = 56;
// 56 + 289 / 2 is 200.5, the middle of the 401-pixel client width, so the centred lines sit in the
// middle of the window.
constexpr int kTextWidth = 289;

// What the team behind the program does, one line at a time.
const char* const kCraft[] = {
    "Capture de l'écran, d'une fenêtre ou d'une zone",
    "Lecture de plus de vingt formats d'image",
    "Écriture en BMP, GIF, JPEG, PCX, PNG, TGA et TIFF",
    "Niveaux de gris, négatif et transparence",
    "Rotation et miroir de l'image",
    "Impression et aperçu sur une page A4",
    "Acquisition depuis un scanner",
    "Conversion en ligne de commande",
    "Écrit en C++ avec Qt pour le bureau Linux",
};
// The project has no mailbox of its own: the mail link starts a message about the program.
const char* const kMailAddress = "mailto:?subject=KOLBRIX%201.1";

// A pixel size, unlike a point size, does not grow with the screen's resolution setting, so the
// text keeps to the fixed rectangles.
QFont ArialFont(int pixels, bool bold = false) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace

TProposForm::TProposForm() : TInfoWindow(QStringLiteral(" A propos"), QSize(kClientWidth, kClientHeight)) {
  setObjectName(QStringLiteral("ProposForm"));
  AddPicture(widgets::LensEmblem(160, kMaroon), QPoint(121, -24));
  // The negative top lets the upper 14 rows of the logo's area fall outside the window.
  AddPicture(widgets::KolbrixLogo(QSize(263, 101)), QPoint(69, -14));
  AddLabel(QStringLiteral("Logiciel développé par le"), QRect(kTextLeft, 70, kTextWidth, 20), Qt::AlignHCenter)
      ->setFont(ArialFont(16, true));
  AddLabel(QStringLiteral("projet KOLBRIX"), QRect(kTextLeft, 92, kTextWidth, 24), Qt::AlignHCenter)
      ->setFont(ArialFont(21));
  AddLabel(QStringLiteral("et son équipe de développement"), QRect(kTextLeft, 116, kTextWidth, 20), Qt::AlignHCenter)
      ->setFont(ArialFont(16));
  QStringList craft;
  // The literals hold accented letters, so they are decoded as UTF-8.
  for (const char* line : kCraft) craft << QString::fromUtf8(line);
  TextFader1 = new widgets::TTextFader(this, craft);
  TextFader1->setGeometry(26, 136, 349, 25);
  TextFader1->setFont(ArialFont(13));
  CreateLinks();
}

void TProposForm::CreateLinks() {
  AddLabel(QStringLiteral("Site Web :"), QRect(60, 164, 83, 18))->setFont(ArialFont(16, true));
  // fromLocalFile gives the path its file scheme and escapes what a URL cannot hold as it stands;
  // a bare path would make a URL without a scheme.
  SiteLink =
      new widgets::TAsUrlLabel(this, QStringLiteral("Pages d'aide de KOLBRIX"),
                               QUrl::fromLocalFile(QDir(platform::THelpViewer::Folder()).filePath("index.html")));
  // Each caption ends where its link begins: 60 + 83 = 143 here and 74 + 61 = 135 below. Change a
  // caption's width and its link's left edge together.
  SiteLink->setGeometry(143, 164, 240, 18);
  // Both states get one colour, and one font in the loop below, so the link keeps them under the
  // pointer.
  SiteLink->NormalColor = SiteLink->HoverColor = kNavy;
  AddLabel(QStringLiteral("E mail :"), QRect(74, 184, 61, 18))->setFont(ArialFont(16, true));
  MailLink = new widgets::TAsUrlLabel(this, QStringLiteral("Écrire au sujet de KOLBRIX"), QUrl(kMailAddress));
  MailLink->setGeometry(135, 184, 240, 18);
  MailLink->NormalColor = MailLink->HoverColor = kMaroon;
  for (widgets::TAsUrlLabel* link : {SiteLink, MailLink}) link->NormalFont = link->HoverFont = ArialFont(13);
}

}  // namespace kolbrix::info
