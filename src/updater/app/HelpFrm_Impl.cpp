#include "updater/app/HelpFrm_Impl.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/QtUserInterface.h"
#include "updater/UpdaterCommandLine.h"

namespace zem {

QString THelpForm::HelpHtml(const std::string& text) {
  QString html = ToQString(text).toHtmlEscaped();
  for (const char* tag : {"b", "/b", "u", "/u"}) {
    const QString t = QString::fromLatin1(tag);
    html.replace("&lt;" + t + "&gt;", "<" + t + ">");
  }
  html.replace("\r\n", "<br>");
  return html;
}

THelpForm::THelpForm(QWidget* parent) : QDialog(parent) {
  setObjectName("HelpForm");
  setWindowTitle(QString::fromUtf8("Параметры командной строки"));
  auto* layout = new QVBoxLayout(this);
  RAhtLabel1 = new QLabel;
  RAhtLabel1->setObjectName("RAhtLabel1");
  // Arial at the desktop's size: the lines are broken by hand, so the label
  // keeps them as they are instead of wrapping them anew.
  QFont font = QApplication::font(this);
  font.setFamily("Arial");
  RAhtLabel1->setFont(font);
  RAhtLabel1->setTextFormat(Qt::RichText);
  RAhtLabel1->setWordWrap(false);
  RAhtLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  RAhtLabel1->setText(HelpHtml(CommandLineHelpText()));
  HelpScroll = new QScrollArea(this);
  HelpScroll->setObjectName("HelpScroll");
  HelpScroll->setFrameShape(QFrame::NoFrame);
  HelpScroll->setWidgetResizable(true);
  HelpScroll->setWidget(RAhtLabel1);
  layout->addWidget(HelpScroll, 1);
  RzDialogButtons1 = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  RzDialogButtons1->setObjectName("RzDialogButtons1");
  connect(RzDialogButtons1, &QDialogButtonBox::accepted, this, &THelpForm::RzDialogButtons1ClickOk);
  layout->addWidget(RzDialogButtons1);

  // At least 452 x 372, the size the list of switches is laid out for at
  // the usual font; as large as the whole text needs at this desktop's
  // font, and no larger than the screen (there the text scrolls).
  QSize room(4096, 4096);
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    // Room for the window frame and a panel.
    room = (screen->availableGeometry().size() - QSize(16, 64)).expandedTo(QSize(200, 150));
  }
  const QSize chrome = QSize(0, RzDialogButtons1->sizeHint().height() + layout->spacing()) + QSize(48, 48);
  // The text's own size, and room for the scroll bars where it would not
  // fit anyway.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, HelpScroll);
  const QSize text = RAhtLabel1->sizeHint();
  const QSize fits = room - chrome;
  HelpScroll->setMinimumSize(text.width() <= fits.width() && text.height() <= fits.height()
                                 ? text
                                 : (text + QSize(bar, bar)).boundedTo(fits));
  setFixedSize(sizeHint().expandedTo(QSize(452, 372)).boundedTo(room));
}

void THelpForm::RzDialogButtons1ClickOk() { done(1); }

void ShowCommandLineHelp(QWidget* parent) {
  THelpForm form(parent);
  form.exec();
}

}  // namespace zem
