#pragma once

#include <QString>

// Shows a modal information box without a parent window and waits until it is closed.
void ShowInformation(QString caption, QString text);
