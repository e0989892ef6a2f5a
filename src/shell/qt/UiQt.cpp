/*
 * Puts Qt's message boxes and file dialogs into the language of our tables at the moment they are
 * shown. ApplyUiLanguage switches the tables first, then makes sure the event filter exists, then
 * adds or removes Qt's own Chinese translator. The filter passes a box or dialog to the matching
 * Localize, so one built before a language change but shown after it gets the new texts.
 */
#include "shell/qt/UiQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>
#include <QTranslator>

namespace Orvix {
namespace {

// The Ok returned for an unlisted button is only a filler; callers must check *known before using
// the result.
TextId ButtonText(QMessageBox::StandardButton button, bool* known) {
    *known = true;
    switch (button) {
        case QMessageBox::Ok: return TextId::Ok;
        case QMessageBox::Cancel: return TextId::Cancel;
        case QMessageBox::Yes: return TextId::Yes;
        case QMessageBox::No: return TextId::No;
        case QMessageBox::Close: return TextId::Close;
        case QMessageBox::Open: return TextId::Open;
        case QMessageBox::Save: return TextId::Save;
        default: *known = false; return TextId::Ok;
    }
}

void Localize(QMessageBox* box) {
    for (QAbstractButton* button : box->buttons()) {
        bool known = false;
        const TextId id = ButtonText(box->standardButton(button), &known);
        // Buttons added with a custom text report NoButton, so they land in the default case and
        // keep that text.
        if (known) button->setText(Tr(id));
    }
}

void Localize(QFileDialog* dialog) {
    const bool folder = dialog->fileMode() == QFileDialog::Directory;
    dialog->setLabelText(QFileDialog::LookIn, Tr(TextId::FileDialogLookIn));
    dialog->setLabelText(QFileDialog::FileName, Tr(folder ? TextId::FileDialogFolder : TextId::FileDialogFileName));
    dialog->setLabelText(QFileDialog::FileType, Tr(TextId::FileDialogFileType));
    // Saving wins over folder mode; only a folder dialog that opens gets the "choose" text.
    dialog->setLabelText(QFileDialog::Accept, Tr(dialog->acceptMode() == QFileDialog::AcceptSave ? TextId::Save
                                                 : folder                                        ? TextId::FileDialogChoose
                                                                                                 : TextId::Open));
    dialog->setLabelText(QFileDialog::Reject, Tr(TextId::Cancel));
    const struct {
        const char* name;
        TextId text;
    } tools[] = {{"backButton", TextId::FileDialogBack},           {"forwardButton", TextId::FileDialogForward},
                 {"toParentButton", TextId::FileDialogParent},     {"newFolderButton", TextId::FileDialogNewFolder},
                 {"listModeButton", TextId::FileDialogListView},   {"detailModeButton", TextId::FileDialogDetailView}};
    for (const auto& tool : tools) {
        // Looked up by the object names inside Qt's dialog; a name that is not found is skipped
        // and the button keeps Qt's text.
        if (auto* button = dialog->findChild<QToolButton*>(QString::fromLatin1(tool.name))) {
            button->setToolTip(Tr(tool.text));
            button->setAccessibleName(Tr(tool.text));
        }
    }
}

class UiTextFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) Localize(box);
            else if (auto* dialog = qobject_cast<QFileDialog*>(watched)) Localize(dialog);
        }
        // The base class returns false, so the widget still receives its show event.
        return QObject::eventFilter(watched, event);
    }
};

// Both objects are children of the application, and QPointer turns null when they are destroyed
// with it.
QPointer<UiTextFilter> sFilter;
QPointer<QTranslator> sQtTranslator;

}  // namespace

void InstallUiTextFilter() {
    if (sFilter || !qApp) return;
    // Native dialogs have no Qt child widgets for Localize to change.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    sFilter = new UiTextFilter(qApp);
    qApp->installEventFilter(sFilter);
}

void ApplyUiLanguage(UiLanguage language) {
    SetUiLanguage(language);
    InstallUiTextFilter();
    if (!qApp) return;
    if (language == UiLanguage::Chinese && !sQtTranslator) {
        auto* translator = new QTranslator(qApp);
        // After a failed load sQtTranslator stays null, so the next switch to Chinese tries again.
        if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            sQtTranslator = translator;
        } else {
            delete translator;  // not installed: our filter still gives the boxes their texts
        }
    } else if (language == UiLanguage::English && sQtTranslator) {
        QCoreApplication::removeTranslator(sQtTranslator);
        // Deleting also nulls the QPointer, which lets a later switch to Chinese load it anew.
        delete sQtTranslator;
    }
}

}  // namespace Orvix
