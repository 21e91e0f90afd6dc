#pragma once
// What the editor's file commands ask of the user and the system: messages, the open and save
// file dialogs, the progress form around a long operation and the free space of a disk. The
// program uses the real ones; tests install answers of their own.

#include "core/URPropBase.h"
#include "core/ui/URMessageBox.h"

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

class TREditorDialogs {
public:
    virtual ~TREditorDialogs() = default;
    // A TRMessageBox with its button and icon codes; returns the code of the answer.
    virtual int Message(QWidget* parent, const QString& text, int buttons, int icon);
    // A Yes/No warning of a class the user may switch off; returns the code of the answer.
    virtual int Confirm(QWidget* parent, const QString& text, TRConfirmationMessage confirmation);
    // The Paste Properties dialog: true after OK, with the groups to paste marked in `props`.
    virtual bool PasteProperties(QWidget* parent, TRObjectType type, TRPropertiesChecked& props);
    // The chosen file, or empty when the dialog was cancelled. `filter` is in Qt's form; the
    // save dialog adds the extension of its first pattern to a name without one and asks
    // before replacing that file.
    virtual QString OpenFileName(QWidget* parent, const QString& folder, const QString& filter);
    virtual QString SaveFileName(QWidget* parent, const QString& file, const QString& filter);
    // A save dialog in `folder` proposing `name`, for the types of `descPatterns` (the
    // "description|patterns|..." list), starting on the 1-based `filterIndex`; it adds
    // `defaultSuffix` to a name without one and asks before replacing a file. The chosen file,
    // or empty when cancelled; `filterIndex` then holds the filter the user left chosen.
    virtual QString SaveFileOfType(QWidget* parent, const QString& folder, const QString& name,
                                   const QString& descPatterns, const QString& defaultSuffix,
                                   int& filterIndex);
    // Runs `work` under the progress form captioned `action`; true when the user cancelled.
    virtual bool Progress(const QString& action, const std::function<void()>& work);
    // The New Blank Project dialog: true after Create, with the name, width and height chosen.
    virtual bool NewBlankProject(QWidget* parent, QString& name, int& width, int& height);
    // Bytes still free on the file system of `path`; -1 when unknown.
    virtual std::int64_t FreeDiskSpace(const QString& path);
};

// The installed dialogs, never null.
TREditorDialogs& EditorDialogs();
// Installs `dialogs` (null: back to the real dialogs).
void InstallEditorDialogs(TREditorDialogs* dialogs);
