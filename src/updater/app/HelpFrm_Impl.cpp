#include "updater/app/HelpFrm_Impl.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "updater/UpdaterCommandLine.h"

namespace zem {

QString THelpForm::HelpHtml(const std::string& text) {
  QString html = QString::fromStdString(text).toHtmlEscaped();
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
  setFixedSize(452, 372);
  auto* layout = new QVBoxLayout(this);
  RAhtLabel1 = new QLabel(this);
  RAhtLabel1->setObjectName("RAhtLabel1");
  RAhtLabel1->setFont(QFont("Arial"));
  RAhtLabel1->setTextFormat(Qt::RichText);
  RAhtLabel1->setWordWrap(true);
  RAhtLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  RAhtLabel1->setFixedHeight(325);
  RAhtLabel1->setText(HelpHtml(CommandLineHelpText()));
  layout->addWidget(RAhtLabel1);
  RzDialogButtons1 = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  RzDialogButtons1->setObjectName("RzDialogButtons1");
  connect(RzDialogButtons1, &QDialogButtonBox::accepted, this, &THelpForm::RzDialogButtons1ClickOk);
  layout->addWidget(RzDialogButtons1);
}

void THelpForm::RzDialogButtons1ClickOk() { done(1); }

void ShowCommandLineHelp(QWidget* parent) {
  THelpForm form(parent);
  form.exec();
}

}  // namespace zem
