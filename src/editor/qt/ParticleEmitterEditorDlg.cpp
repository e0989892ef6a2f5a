/*
 * Builds the emitter property form as a tall scrolling page of fixed-position controls and acts as
 * the view of an EmitterFormController. Controls are created under numeric ids and kept in maps by
 * kind. User input travels from a Qt signal with its id to the controller, and the controller
 * answers through setters such as SetEditText and SetCheck, which look the control up by id. The
 * controls must exist before the controller's Build runs. Confirmed values leave through the
 * mConfirm callback, and closing passes through MayClose so that unapplied edits are not lost
 * silently.
 */
#include "editor/qt/ParticleEmitterEditorDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "editor/qt/UnappliedEditsBox.h"
#include "shell/qt/UiQt.h"

namespace Orvix {

namespace {

// Q and U convert between the controller's UTF-8 strings and Qt's UTF-16 ones; going through the
// local 8-bit encoding instead could damage Chinese names and paths.
QString Q(const std::string& text) { return QString::fromUtf8(text.c_str()); }
std::string U(const QString& text) { return text.toUtf8().toStdString(); }

// Digits limits typing to 0-9, Path aligns the text to the left, and Free is centred and takes
// anything, leaving signs and fractions to the controller.
enum class EditKind { Digits, Free, Path };

}  // namespace

ParticleEmitterEditorDlg::ParticleEmitterEditorDlg(QWidget* parent) : QDialog(parent) {
    InstallUiTextFilter();
    setWindowTitle(Tr(TextId::EfTitle));
    setObjectName("emitterForm");
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    auto* page = new QWidget;
    // The height has to hold the last group, which ends at 2265. The width may still grow in
    // FitTexts, so the window size further down is taken from the page and not from kPageWidth.
    page->setFixedSize(kPageWidth, 2300);
    CreateControls(page);
    scroll->setWidget(page);
    layout->addWidget(scroll);
    // Placed below the scroll area and not on the page, so the warning stays in sight wherever the
    // form is scrolled.
    mDrawGaps = new QLabel(this);
    mDrawGaps->setObjectName("drawGaps");
    mDrawGaps->setWordWrap(true);
    mDrawGaps->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    mDrawGaps->hide();
    layout->addWidget(mDrawGaps);
    // As wide as the page with the vertical scroll bar beside it: no sideways scrolling.
    const QMargins margins = layout->contentsMargins();
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    resize(page->width() + 2 * scroll->frameWidth() + scroll->verticalScrollBar()->sizeHint().width() +
               margins.left() + margins.right(),
           560);
    // Comes last because the setters ignore an id that is not in the maps; values set before
    // CreateControls would be lost without a sign.
    mController.Build();
}

// The ids are the contract with the controller: a number changed here must change there too. The
// local helpers capture by reference, but the signal handlers capture id by value since they
// outlive this function.
void ParticleEmitterEditorDlg::CreateControls(QWidget* page) {
    // Takes left and right edges, not a width: 160, 260 at top 95 gives a control 100 wide and,
    // without a bottom, 20 high.
    auto rect = [](QWidget* w, int x0, int x1, int top, int bottom = -1) {
        w->setGeometry(x0, top, x1 - x0, (bottom < 0 ? top + 20 : bottom) - top);
    };
    auto label = [&](TextId text, int x0, int x1, int top) {
        auto* l = new QLabel(Tr(text), page);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rect(l, x0, x1, top);
    };
    auto edit = [&](int id, EditKind kind, int x0, int x1, int top) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QStringLiteral("edit%1").arg(id));
        e->setAlignment(kind == EditKind::Path ? Qt::AlignLeft : Qt::AlignCenter);
        // The pattern also matches an empty box, so the user can clear it. A validator restricts
        // typing but not setText, so texts set by the controller bypass it.
        if (kind == EditKind::Digits)
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        rect(e, x0, x1, top);
        mEdits[id] = e;
        // textEdited fires for the user's typing and not for setText; SetEditText therefore
        // reports its change itself.
        connect(e, &QLineEdit::textEdited, this, [this, id](const QString& text) { mController.OnEditChanged(id, U(text)); });
    };
    auto button = [&](int id, TextId text, int x0, int x1, int top) {
        auto* b = new QPushButton(Tr(text), page);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        rect(b, x0, x1, top);
        mButtons[id] = b;
        // The confirm and browse buttons take this route as well, and the controller tells them
        // apart by id.
        connect(b, &QPushButton::clicked, this, [this, id] { mController.OnFieldButton(id); });
    };
    auto list = [&](int id, int x0, int top) {
        auto* c = new QComboBox(page);
        c->setObjectName(QStringLiteral("list%1").arg(id));
        // The items keep the order of ListEntries, since the bare index is what OnListSelected
        // receives.
        for (const FormListEntry& entry : EmitterFormController::ListEntries(id)) c->addItem(Tr(entry.label));
        rect(c, x0, x0 + 200, top, top + 24);
        mLists[id] = c;
        // activated is sent for a choice by the user, not for setCurrentIndex, so SetListSelection
        // does not echo back into the controller.
        connect(c, QOverload<int>::of(&QComboBox::activated), this,
                [this, id](int index) { mController.OnListSelected(id, index); });
    };
    auto check = [&](int id, TextId text, int x0, int x1, int top) {
        auto* c = new QCheckBox(Tr(text), page);
        c->setObjectName(QStringLiteral("check%1").arg(id));
        rect(c, x0, x1, top);
        mChecks[id] = c;
        // clicked, unlike toggled, is not sent by setChecked, so SetCheck causes no second report.
        connect(c, &QCheckBox::clicked, this, [this, id](bool on) { mController.OnCheckClicked(id, on); });
    };
    auto group = [&](TextId text, int x0, int x1, int y0, int y1) {
        auto* g = new QGroupBox(Tr(text), page);
        g->setGeometry(x0, y0, x1 - x0, y1 - y0);
        // The group box is a sibling of the controls drawn inside it, not their parent. Without
        // lowering it, a box created after a control would cover it and take its mouse clicks.
        g->lower();
    };
    // Row helpers: a label, single box and modify button at the common columns.
    auto single = [&](TextId text, int id, EditKind kind, int buttonId, int top) {
        label(text, 15, 155, top);
        edit(id, kind, 160, 260, top);
        button(buttonId, TextId::Modify, 265, 305, top);
    };
    auto pair = [&](TextId text, int a, int b, int buttonId, int top) {
        label(text, 15, 155, top);
        edit(a, EditKind::Free, 160, 205, top);
        edit(b, EditKind::Free, 215, 260, top);
        button(buttonId, TextId::Modify, 265, 305, top);
    };

    button(EmitterFormController::kIdConfirm, TextId::ApplyChanges, 265, 345, 5);
    auto* title = new QLabel(Tr(TextId::EfTitleLabel), page);
    rect(title, 45, 85, 5);
    edit(EmitterFormController::kIdTitle, EditKind::Free, 90, 190, 5);
    button(1284, TextId::Modify, 195, 235, 5);

    group(TextId::EfEmitterGroup, 5, 375, 35, 435);
    single(TextId::EfEmitterId, 1287, EditKind::Digits, 1288, 65);
    label(TextId::EfBlendMode, 15, 155, 95);
    list(EmitterFormController::kIdBlendList, 160, 95);
    label(TextId::EfTrigger, 15, 155, 135);
    list(EmitterFormController::kIdTriggerList, 160, 135);
    label(TextId::EfInitial, 15, 155, 175);
    list(EmitterFormController::kIdInitialList, 160, 175);
    single(TextId::EfInitialNumber, 1296, EditKind::Digits, 1297, 215);
    label(TextId::EfSubKind, 15, 155, 245);
    list(EmitterFormController::kIdSubList, 160, 245);
    single(TextId::EfSubNumber, 1301, EditKind::Digits, 1302, 285);
    check(1436, TextId::EfProbability, 115, 275, 315);
    single(TextId::EfSubProbability, 1438, EditKind::Free, 1439, 345);
    label(TextId::EfRefresh, 15, 155, 375);
    list(EmitterFormController::kIdRefreshList, 160, 375);

    group(TextId::EfTriggerGroup, 5, 375, 465, 585);
    single(TextId::EfGenerationId, 1307, EditKind::Free, 1308, 495);
    single(TextId::EfRefreshId, 1310, EditKind::Free, 1311, 525);
    single(TextId::EfDeathId, 1313, EditKind::Free, 1314, 555);

    group(TextId::EfAnimationGroup, 5, 375, 615, 995);
    check(1316, TextId::EfFollowGyroscope, 55, 215, 645);
    check(1317, TextId::EfAnimated, 55, 215, 675);
    check(1318, TextId::EfLooped, 55, 215, 705);
    label(TextId::EfTexturePath, 15, 95, 735);
    edit(EmitterFormController::kIdPath, EditKind::Path, 100, 260, 735);
    button(EmitterFormController::kIdBrowse, TextId::Modify, 265, 305, 735);
    mTexturePreview = new QLabel(QStringLiteral("0"), page);
    mTexturePreview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    mTexturePreview->setAlignment(Qt::AlignCenter);
    mTexturePreview->setObjectName("texturePreview");
    rect(mTexturePreview, 20, 360, 765, 865);
    label(TextId::EfAnimationInfo, 15, 265, 875);
    button(1328, TextId::Modify, 270, 310, 875);
    // These four boxes share button 1328 in the heading row above them, so unlocking applies to
    // them by that one id.
    edit(1324, EditKind::Digits, 35, 95, 905);
    edit(1325, EditKind::Digits, 100, 160, 905);
    edit(1326, EditKind::Digits, 165, 225, 905);
    edit(1327, EditKind::Digits, 230, 290, 905);
    single(TextId::EfFrameRate, 1330, EditKind::Digits, 1331, 935);
    pair(TextId::EfSpin, 1333, 1334, 1335, 965);

    group(TextId::EfCountGroup, 5, 375, 1025, 1145);
    label(TextId::EfEnergy, 15, 135, 1055);
    edit(1338, EditKind::Digits, 140, 225, 1055);
    edit(1339, EditKind::Digits, 235, 320, 1055);
    button(1340, TextId::Modify, 325, 365, 1055);
    label(TextId::EfMaxCount, 15, 135, 1085);
    edit(1342, EditKind::Digits, 140, 320, 1085);
    button(1343, TextId::Modify, 325, 365, 1085);
    label(TextId::EfRate, 15, 135, 1115);
    edit(1345, EditKind::Digits, 140, 320, 1115);
    button(1346, TextId::Modify, 325, 365, 1115);

    group(TextId::EfSizeGroup, 5, 375, 1175, 1295);
    // Each row gives its two boxes, its button and its top: the default size uses boxes 1349 and
    // 1350 with button 1351 at 1205.
    const struct { TextId text; int a, b, button, top; } sizes[] = {
        {TextId::EfDefaultSize, 1349, 1350, 1351, 1205}, {TextId::EfStartScale, 1353, 1354, 1355, 1235},
        {TextId::EfEndScale, 1357, 1358, 1359, 1265}};
    for (const auto& s : sizes) {
        label(s.text, 15, 115, s.top);
        edit(s.a, EditKind::Free, 120, 215, s.top);
        edit(s.b, EditKind::Free, 225, 320, s.top);
        button(s.button, TextId::Modify, 325, 365, s.top);
    }

    group(TextId::EfColourGroup, 5, 375, 1325, 1605);
    const struct { TextId text; int button, first, top; } colours[] = {
        {TextId::EfStartColour, 1366, 1362, 1355}, {TextId::EfStartColourVar, 1372, 1368, 1415},
        {TextId::EfEndColour, 1378, 1374, 1475}, {TextId::EfEndColourVar, 1383, 1380, 1535}};
    for (const auto& c : colours) {
        label(c.text, 15, 215, c.top);
        button(c.button, TextId::Modify, 220, 260, c.top);
        const int xs[4][2] = {{70, 130}, {135, 195}, {200, 260}, {265, 325}};
        // The four box ids run on from first: the start colour, with first 1362, gets 1362 to 1365
        // and button 1366. The boxes sit 30 below the label, so a row of this table takes 60 in
        // height.
        for (int k = 0; k < 4; ++k) edit(c.first + k, EditKind::Digits, xs[k][0], xs[k][1], c.top + 30);
    }

    group(TextId::EfPathGroup, 5, 375, 1635, 2265);
    check(1386, TextId::EfRandomRotate, 35, 195, 1665);
    // Three boxes each, numbered from first like the colours: the random axis has 1388 to 1390,
    // with its label at 1695 and its boxes at 1725. The step from 2055 to 2145 is 90 instead of
    // 60, leaving room for the rotation range.
    const struct { TextId text; int button, first, top; } vectors[] = {
        {TextId::EfRandomAxis, 1391, 1388, 1695}, {TextId::EfPosition, 1396, 1393, 1755},
        {TextId::EfPositionVar, 1401, 1398, 1815},       {TextId::EfVelocity, 1406, 1403, 1875},
        {TextId::EfVelocityVar, 1411, 1408, 1935},           {TextId::EfAcceleration, 1416, 1413, 1995},
        {TextId::EfAccelerationVar, 1421, 1418, 2055},         {TextId::EfRotationAxis, 1430, 1427, 2145},
        {TextId::EfRotationAxisVar, 1435, 1432, 2205}};
    for (const auto& v : vectors) {
        label(v.text, 15, 215, v.top);
        button(v.button, TextId::Modify, 220, 260, v.top);
        const int xs[3][2] = {{70, 150}, {155, 235}, {240, 320}};
        for (int k = 0; k < 3; ++k) edit(v.first + k, EditKind::Free, xs[k][0], xs[k][1], v.top + 30);
    }
    // Fills the gap at 2115 that the vector table leaves before the rotation axis.
    pair(TextId::EfRotationRange, 1423, 1424, 1425, 2115);

    QFont font(QStringLiteral("AR PL UKai CN"));
    font.setPixelSize(12);
    font.setBold(true);
    // The font must be set before FitTexts, which measures the texts with each control's current
    // font.
    for (QWidget* w : page->findChildren<QWidget*>()) w->setFont(font);
    FitTexts(page);
}

// Returns the largest widening that some text needs, and at least 1.0. The space for frames and
// padding is counted as fixed: a button 40 wide has room for 34, so a text of 44 needs 50 in all
// and gives 50 / 40 = 1.25.
double ParticleEmitterEditorDlg::TextWidthScale(const QWidget* page) {
    double scale = 1.0;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        QString text;
        int room = w->width();
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            if (l->pixmap().isNull()) text = l->text();
            room -= 2 * l->frameWidth() + 2 * l->margin();
        } else if (const auto* b = qobject_cast<const QPushButton*>(w)) {
            text = b->text();
            room -= 6;  // the button's frame and padding
        } else if (const auto* c = qobject_cast<const QCheckBox*>(w)) {
            text = c->text();
            // The size hint minus the text's own width leaves what the tick box and its gap take
            // up.
            room -= c->sizeHint().width() - c->fontMetrics().horizontalAdvance(text);  // the box and its gap
        }
        // Edit boxes, lists and group boxes never set text and so drop out here; their contents do
        // not widen the page.
        if (text.isEmpty() || room <= 0) continue;
        const int needed = w->fontMetrics().horizontalAdvance(text);
        if (needed > room) scale = std::max(scale, static_cast<double>(needed + w->width() - room) / w->width());
    }
    return scale;
}

void ParticleEmitterEditorDlg::FitTexts(QWidget* page) {
    // The columns are the Chinese layout's; a language whose words are longer gets the whole
    // page widened evenly until every label, button and check box shows its text whole.
    const double scale = TextWidthScale(page);
    if (scale <= 1.0) return;
    const auto x = [scale](int v) { return static_cast<int>(std::ceil(v * scale)); };
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // Inner widgets, such as the parts of a combo box, are laid out by their own parent, and
        // their coordinates are not the page's.
        if (w->parentWidget() != page) continue;
        const QRect g = w->geometry();
        // Both edges are scaled and the width is their difference, so controls that share an edge
        // still share it after rounding. At 1.25 a label from 15 to 155 goes to 19 and 194, which
        // makes it 175 wide.
        w->setGeometry(x(g.left()), g.top(), x(g.left() + g.width()) - x(g.left()), g.height());
    }
    page->setFixedSize(x(page->width()), page->height());
}

// Gives null for an id without such a control, as Button and List do; the setters test for it and
// then do nothing.
QLineEdit* ParticleEmitterEditorDlg::Edit(int id) const {
    auto it = mEdits.find(id);
    return it == mEdits.end() ? nullptr : it->second;
}

QPushButton* ParticleEmitterEditorDlg::Button(int id) const {
    auto it = mButtons.find(id);
    return it == mButtons.end() ? nullptr : it->second;
}

QComboBox* ParticleEmitterEditorDlg::List(int id) const {
    auto it = mLists.find(id);
    return it == mLists.end() ? nullptr : it->second;
}

void ParticleEmitterEditorDlg::ShowMessage(const std::string& text) {
    QMessageBox::information(this, Tr(TextId::PeTitle), Q(text));
}

void ParticleEmitterEditorDlg::SetEditText(int id, const std::string& text, int caret) {
    QLineEdit* e = Edit(id);
    if (!e) return;
    e->setText(Q(text));
    // The caret counts UTF-8 bytes while Qt counts UTF-16 units, so the text before it is
    // converted and measured. In "图ab" a caret of 4 covers the three bytes of the first character
    // and the "a", giving position 2. A negative caret turns into a huge length and lands at the
    // end.
    e->setCursorPosition(QString::fromUtf8(text.substr(0, static_cast<size_t>(caret)).c_str()).size());
    // The box reports its change like the user's typing (the form ignores its own).
    mController.OnEditChanged(id, text);
}

void ParticleEmitterEditorDlg::SetEditReadOnly(int id, bool readOnly) {
    if (QLineEdit* e = Edit(id)) e->setReadOnly(readOnly);
}

void ParticleEmitterEditorDlg::SetButtonText(int buttonId, const std::string& text) {
    if (QPushButton* b = Button(buttonId)) b->setText(Q(text));
}

void ParticleEmitterEditorDlg::SetListSelection(int listId, int index) {
    if (QComboBox* c = List(listId)) c->setCurrentIndex(index);
}

void ParticleEmitterEditorDlg::SetCheck(int id, bool checked) {
    auto it = mChecks.find(id);
    if (it != mChecks.end()) it->second->setChecked(checked);
}

// Hands FormMayClose the edit state, a question naming the loaded emitter and a way to apply the
// changes; its answer decides whether the form goes.
bool ParticleEmitterEditorDlg::MayClose() {
    return FormMayClose(this, mController.HasUnappliedEdits(), UiFormat(TextId::PeEmitterUnapplied, {mController.Loaded().name}),
                        [this] { return mController.ConfirmChanges(); });
}

// Escape reaches a dialog as reject and not as a close event, so the check is needed here too.
void ParticleEmitterEditorDlg::reject() {
    if (MayClose()) QDialog::reject();
}

// Ignoring the event is what keeps the window open when the user stays in the form.
void ParticleEmitterEditorDlg::closeEvent(QCloseEvent* event) {
    if (MayClose())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// False means that no receiver has been set. The callback returns nothing, so true says the values
// were handed over and not what became of them.
bool ParticleEmitterEditorDlg::SendToOwner(const std::string& title, const ParticleEmitterInfo& info) {
    if (!mConfirm) return false;
    mConfirm(title, info);
    return true;
}

bool ParticleEmitterEditorDlg::ChooseTexture(const std::string& initialFolder, std::string* path) {
    const QString chosen =
        QFileDialog::getOpenFileName(this, Tr(TextId::ChoosePicture), Q(initialFolder), Tr(TextId::PictureFilter));
    // A cancelled file dialog gives an empty name; path then keeps its former value.
    if (chosen.isEmpty()) return false;
    *path = U(chosen);
    return true;
}

void ParticleEmitterEditorDlg::ShowDrawGaps(const std::string& text) {
    mDrawGaps->setText(Q(text));
    // Hidden when there is nothing to tell, so the layout gives its space back to the scroll area.
    mDrawGaps->setVisible(!text.empty());
}

void ParticleEmitterEditorDlg::TextureChanged() {
    if (!mTexturePreview) return;
    // The path comes from the controller's text, not from the edit box, so the picture follows the
    // state that will be confirmed.
    const QString path = Q(mController.Text(EmitterFormController::kIdPath));
    QPixmap image(path);
    if (path.isEmpty() || image.isNull()) {
        // An empty path or a file that does not load clears the frame; otherwise the former
        // texture would seem to belong to the new path.
        mTexturePreview->setPixmap(QPixmap());
        return;
    }
    // Shrunk to fit the frame, never enlarged, centred.
    const QSize frame = mTexturePreview->contentsRect().size();
    // Either side being too large triggers the shrinking. In a frame of about 340 x 100, a 512 x
    // 512 picture is limited by the height and ends just under 100 x 100, while a 64 x 64 one is
    // shown as it is.
    if (image.width() > frame.width() || image.height() > frame.height())
        image = image.scaled(frame, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    mTexturePreview->setPixmap(image);
}

}  // namespace Orvix
