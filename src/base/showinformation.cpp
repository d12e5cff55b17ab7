/*
 * Runs a modal information box whose only button, Ok, is the default.
 */
#include "showinformation.h"

#include <QMessageBox>

void ShowInformation(QString caption, QString text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}
