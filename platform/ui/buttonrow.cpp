/*
 * Makes both buttons as children of the dialog, wires them to accept and reject, and lines them up
 * in a new layout.
 */
#include "platform/ui/buttonrow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

TOkCancelRow MakeOkCancelRow(QDialog* dialog, const char* okName, const char* cancelName, bool okAccepts,
                             std::initializer_list<QPushButton*> leading) {
  TOkCancelRow r;
  r.Ok = new QPushButton(QStringLiteral("OK"), dialog);
  r.Ok->setObjectName(okName);
  r.Ok->setDefault(true);
  r.Cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  r.Cancel->setObjectName(cancelName);
  if (okAccepts) QObject::connect(r.Ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(r.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The layout has no parent yet; it belongs to the caller until added to the dialog's layout.
  r.Row = new QHBoxLayout;
  r.Row->addStretch();
  for (QPushButton* b : leading) r.Row->addWidget(b);
  r.Row->addWidget(r.Ok);
  r.Row->addWidget(r.Cancel);
  return r;
}
