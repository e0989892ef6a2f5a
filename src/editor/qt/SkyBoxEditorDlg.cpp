/*
 * Binds the sky-box form's widgets to its controller in both directions. Typing and button clicks
 * go to the controller, and the controller's state comes back through FieldsChanged, which
 * rewrites the boxes, lock captions and previews from it. SendToOwner passes applied values on to
 * the callback set by the owner. The path boxes double as the source for the face previews, so a
 * box has to hold its path before its preview is drawn.
 */
#include "editor/qt/SkyBoxEditorDlg.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include "editor/qt/UnappliedEditsBox.h"
#include "shell/qt/UiQt.h"

namespace Orvix {

namespace {
// Text crosses between Qt and the controller as UTF-8, so non-ASCII titles and paths survive both
// ways. Going through c_str() means the text ends at its first NUL byte.
QString Q(const std::string& text) { return QString::fromUtf8(text.c_str()); }
std::string U(const QString& text) { return text.toUtf8().toStdString(); }
}  // namespace

// Builds the widgets first and fills them last: FieldsChanged indexes all the widget arrays, so
// calling it before both loops have run would dereference null pointers.
SkyBoxEditorDlg::SkyBoxEditorDlg(QWidget* parent) : QDialog(parent) {
    InstallUiTextFilter();
    setWindowTitle(Tr(TextId::SbTitle));
    setObjectName("skyBoxEditor");
    auto* layout = new QGridLayout(this);
    const TextId labels[4] = {TextId::SbTitleLabel, TextId::SbSrcBlend, TextId::SbDstBlend, TextId::SbFovY};
    const char* const names[4] = {"title", "srcBlend", "dstBlend", "fovY"};
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(names[i]);
        edit->setReadOnly(true);
        // The blend factors are shown by name (GL_SRC_ALPHA) and take a name or a number.
        if (i == 3) edit->setValidator(new QIntValidator(0, 99999, edit));
        // Widens the two blend boxes to the pixel width of a long factor name plus 16 for the
        // frame, measured in the box's own font.
        if (i == 1 || i == 2)
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("GL_ONE_MINUS_SRC_ALPHA")) + 16);
        auto* lock = new QPushButton(Tr(TextId::Modify), this);
        lock->setObjectName(QString(names[i]) + "Lock");
        mEdits[static_cast<size_t>(i)] = edit;
        mLockButtons[static_cast<size_t>(i)] = lock;
        layout->addWidget(new QLabel(Tr(labels[i]), this), i, 0);
        layout->addWidget(edit, i, 1, 1, 2);
        layout->addWidget(lock, i, 3);
        // The row number is cast straight to Field, so the order of labels and names here must
        // match the order of that enum; otherwise a box would edit another field.
        const auto field = static_cast<SkyBoxEditorController::Field>(i);
        // textEdited fires for the user's typing but not for setText, so FieldsChanged can rewrite
        // the boxes without feeding the text back into the controller.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& t) { mController.SetText(field, U(t)); });
        connect(lock, &QPushButton::clicked, this, [this, field] { mController.ToggleLock(field); });
    }
    auto* apply = new QPushButton(Tr(TextId::ApplyChanges), this);
    apply->setObjectName("apply");
    layout->addWidget(apply, 0, 4);
    // The result is dropped here because this button leaves the form open either way; MayClose is
    // where the result decides something.
    connect(apply, &QPushButton::clicked, this, [this] { mController.OnApply(); });

    auto* group = new QGroupBox(Tr(TextId::SbParameters), this);
    auto* faces = new QGridLayout(group);
    const TextId faceLabels[6] = {TextId::SbRight, TextId::SbLeft,  TextId::SbTop,
                                  TextId::SbBottom, TextId::SbFront, TextId::SbBack};
    for (int i = 0; i < 6; ++i) {
        auto* edit = new QLineEdit(group);
        // The path boxes stay read-only for good: a face changes through its browse button, so
        // there is no lock to toggle.
        edit->setReadOnly(true);
        edit->setObjectName(QStringLiteral("face%1").arg(i));
        auto* frame = new QLabel(group);
        // DrawPreview scales to this size, so fixing it keeps the picture independent of the
        // layout and of the image's own dimensions.
        frame->setFixedSize(81, 80);
        frame->setStyleSheet("background: black");
        auto* browse = new QPushButton(Tr(TextId::Modify), group);
        mFaceEdits[static_cast<size_t>(i)] = edit;
        mFacePreviews[static_cast<size_t>(i)] = frame;
        faces->addWidget(new QLabel(Tr(faceLabels[i]), group), i, 0);
        faces->addWidget(edit, i, 1);
        faces->addWidget(frame, i, 2);
        faces->addWidget(browse, i, 3);
        connect(browse, &QPushButton::clicked, this, [this, i] { BrowseFace(i); });
    }
    // Row 4 lies just below the four field rows; the span of five columns takes in the column of
    // the apply button.
    layout->addWidget(group, 4, 0, 1, 5);
    FieldsChanged();
}

// The question is put only when the form is visible and has edits. If the user picks apply,
// OnApply's result becomes the answer, so a refused value keeps the form open.
bool SkyBoxEditorDlg::MayClose() {
    return FormMayClose(this, mController.HasUnappliedEdits(), UiFormat(TextId::PeSkyBoxUnapplied, {mController.EditedName()}),
                        [this] { return mController.OnApply(); });
}

// QDialog routes Escape here, so without this override that key would drop edits unasked.
void SkyBoxEditorDlg::reject() {
    if (MayClose()) QDialog::reject();
}

void SkyBoxEditorDlg::closeEvent(QCloseEvent* event) {
    if (MayClose())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void SkyBoxEditorDlg::ShowMessage(const std::string& text) {
    // Every message of the form is a refusal of what was entered.
    QMessageBox::warning(this, windowTitle(), Q(text));
}

// False means that no callback is set. True means the callback was run, not that the owner
// accepted the values, as it returns nothing.
bool SkyBoxEditorDlg::SendToOwner(const std::string& name, const SkyBoxSettings& settings) {
    if (!mApply) return false;
    mApply(name, settings);
    return true;
}

// Safe to repeat while the user types, since each keystroke has already reached the controller and
// its text is what gets written back.
void SkyBoxEditorDlg::FieldsChanged() {
    for (int i = 0; i < 4; ++i) {
        const auto field = static_cast<SkyBoxEditorController::Field>(i);
        mEdits[static_cast<size_t>(i)]->setText(Q(mController.Text(field)));
        mEdits[static_cast<size_t>(i)]->setCursorPosition(0);  // the start of a long name shows
        mEdits[static_cast<size_t>(i)]->setReadOnly(mController.Locked(field));
        // The caption names what a click will do, not the present state: a locked field offers
        // Modify, an unlocked one offers Lock.
        mLockButtons[static_cast<size_t>(i)]->setText(Tr(mController.Locked(field) ? TextId::Modify : TextId::Lock));
    }
    for (int i = 0; i < 6; ++i) {
        mFaceEdits[static_cast<size_t>(i)]->setText(Q(mController.FacePath(i)));
        // Puts the cursor at the end, so that the file name of a long path shows rather than its
        // leading folders.
        mFaceEdits[static_cast<size_t>(i)]->setCursorPosition(mFaceEdits[static_cast<size_t>(i)]->text().size());
        DrawPreview(i);
    }
}

// Opens the chooser in the folder of the current picture: for "/sky/right.png" that is "/sky". A
// cancelled chooser returns an empty string, which leaves the controller and the box as they were.
void SkyBoxEditorDlg::BrowseFace(int face) {
    const QString current = mFaceEdits[static_cast<size_t>(face)]->text();
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).path();
    const QString chosen =
        QFileDialog::getOpenFileName(this, Tr(TextId::ChoosePicture), folder, Tr(TextId::PictureFilter));
    if (!chosen.isEmpty()) {
        mController.SetFacePath(face, U(chosen));
        // Must precede DrawPreview, which takes the path from this box and not from the
        // controller.
        mFaceEdits[static_cast<size_t>(face)]->setText(chosen);
    }
    DrawPreview(face);
}

void SkyBoxEditorDlg::DrawPreview(int face) {
    QLabel* frame = mFacePreviews[static_cast<size_t>(face)];
    const QString path = mFaceEdits[static_cast<size_t>(face)]->text();
    QPixmap image(path);
    // An empty path and a file that can't be decoded end alike: the label is cleared and its black
    // background shows.
    if (path.isEmpty() || image.isNull()) {
        frame->clear();
        return;
    }
    // Stretches the picture to fill the frame, so a face that isn't nearly square looks distorted
    // here.
    frame->setPixmap(image.scaled(frame->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace Orvix
