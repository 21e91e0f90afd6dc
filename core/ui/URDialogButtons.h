#pragma once
// The confirm and "Cancel" buttons at the foot of the program's modal forms, whose Tag tells
// the caller which of them closed the form.

#include <QString>
#include <utility>

class QDialog;
class QPushButton;
class QWidget;

// Makes the confirm and the cancel button as children of `parent` (the confirm one, "btn" + its
// caption, is the default button): confirm sets `tag` to 1 and accepts `dialog`, "Cancel" sets it
// to 0 and rejects it. `tag` must live as long as the dialog.
std::pair<QPushButton*, QPushButton*> MakeDialogButtons(QDialog* dialog, QWidget* parent,
                                                        const QString& caption, int& tag);
