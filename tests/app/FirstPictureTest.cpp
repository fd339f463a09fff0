#include <QEvent>
#include <QTest>

#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::test {
namespace {

using FirstPictureTest = MainWindowTest;

// The size of the working picture at each paint of the main view.
class TPaintedSizes : public QObject {
 public:
  explicit TPaintedSizes(widgets::TImageColorizer* view) : view_(view) { view->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) Sizes.emplace_back(view_->Picture().Width(), view_->Picture().Height());
    return false;
  }
  std::vector<std::pair<int, int>> Sizes;

 private:
  widgets::TImageColorizer* view_;
};

// A large photograph that the view reduces is painted first from a reduced decode, then whole;
// one it shows at 1:1 is decoded whole at once. Either way the document holds the whole picture.
TEST_F(FirstPictureTest, ALargeJpegShowsAReducedPictureFirstWhereTheViewReducesIt) {
  const std::string path =
      MakePicture("grand.jpg", "-seed 2 -size 300x200 plasma:fractal -resize 3000x2000! -quality 90");
  // libjpeg's own decoder with the same transform: the whole picture, exactly.
  ASSERT_EQ(test::Run("djpeg -dct float -pnm -outfile '" + path + ".ppm' '" + path + "'"), 0);
  const TRgbImage whole = ReadPnm(path + ".ppm");
  const std::pair<int, int> kWhole{3000, 2000};
  struct TCase {
    bool Proportional;
    std::pair<int, int> First;
  };
  // Proportional: 972 x 648 pixels of the view, which the half-size decode still covers.
  for (const TCase& c : {TCase{true, {1500, 1000}}, TCase{false, kWhole}}) {
    SCOPED_TRACE(c.Proportional);
    form_->Nouveau1Click();
    form_->ImageCible->SetProportional(c.Proportional);
    QTest::qWait(20);
    TPaintedSizes painted(form_->ImageCible);
    OpenThroughDialog(path);
    QTest::qWait(100);
    ASSERT_FALSE(painted.Sizes.empty());
    EXPECT_EQ(painted.Sizes.front(), c.First);
    EXPECT_EQ(painted.Sizes.back(), kWhole);

    EXPECT_EQ(form_->StatusText(), path + " | 3000 x 2000 pixels");
    EXPECT_EQ(form_->ImageCible->PictureOriginal().Width(), 3000);
    EXPECT_EQ(FirstDifference(whole, WorkingPixels()), "");
    // Effects work on the whole picture.
    form_->Niveauxdegris1Click();
    EXPECT_EQ(form_->ImageCible->Picture().Width(), 3000);
    form_->Niveauxdegris1Click();
    EXPECT_EQ(FirstDifference(whole, WorkingPixels()), "");
  }
}

}  // namespace
}  // namespace kolbrix::test
