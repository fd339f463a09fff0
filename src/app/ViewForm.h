#pragma once

#include <QDialog>

namespace kolbrix::widgets {
class TImageAdapter;
class TssCentreControl;
}  // namespace kolbrix::widgets

namespace kolbrix::app {

// The zoom view: the working picture alone on the whole screen, without a frame and above every
// other window, until a right-click closes it. It forgets the picture when it closes.
class TViewForm : public QDialog {
 public:
  explicit TViewForm(QWidget* owner = nullptr);

  static constexpr int kClientWidth = 716;
  static constexpr int kClientHeight = 472;
  // How much smaller than the screen the picture's view is.
  static constexpr int kMargin = 20;

  widgets::TImageAdapter* Image1 = nullptr;
  widgets::TssCentreControl* ssCentreControl1 = nullptr;

  void done(int result) override;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // On activation and after each centring: the whole screen, and the view the screen less 20.
  void FormActivate();
};

}  // namespace kolbrix::app
