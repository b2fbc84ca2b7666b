#pragma once
// The dialog that describes the command line's switches.

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QScrollArea;

namespace zem {

class THelpForm : public QDialog {
  Q_OBJECT
 public:
  explicit THelpForm(QWidget* parent = nullptr);

  QLabel* RAhtLabel1;
  // Holds the text; it scrolls only where the screen is too small for it.
  QScrollArea* HelpScroll;
  QDialogButtonBox* RzDialogButtons1;

  // The help text (lines with <b> and <u> marks, joined by CR LF) as the
  // label's rich text: everything else is shown literally.
  static QString HelpHtml(const std::string& text);

 public slots:
  void RzDialogButtons1ClickOk();
};

// Shows the help dialog modally over the parent.
void ShowCommandLineHelp(QWidget* parent);

}  // namespace zem
