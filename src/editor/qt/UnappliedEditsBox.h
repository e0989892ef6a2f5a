#pragma once
// The question a form asks before its edits not applied would go: "确认修改" (apply them),
// "放弃修改" (discard them) or "取消" (keep the form open), in the interface's language.
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <string>

#include "editor/ParticleEditorController.h"
#include "shell/UiText.h"

namespace Orvix {

inline UnappliedEdits AskUnappliedEditsBox(QWidget* parent, const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(caption.c_str()), QString::fromUtf8(text.c_str()),
                    QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setObjectName("unappliedEdits");
    box.button(QMessageBox::Apply)->setText(QString::fromUtf8(UiText(TextId::PeApplyEdits)));
    box.button(QMessageBox::Discard)->setText(QString::fromUtf8(UiText(TextId::PeDiscardEdits)));
    box.button(QMessageBox::Cancel)->setText(QString::fromUtf8(UiText(TextId::PeCancel)));
    box.setDefaultButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Apply: return UnappliedEdits::Apply;
        case QMessageBox::Discard: return UnappliedEdits::Discard;
        default: return UnappliedEdits::Cancel;
    }
}

// Whether a form may close: yes when it is hidden or holds no edits not applied; else after
// asking, yes once its edits are applied (apply() succeeded) or discarded.
template <typename Apply>
bool FormMayClose(QWidget* form, bool hasEdits, const std::string& question, Apply apply) {
    if (!form->isVisible() || !hasEdits) return true;
    switch (AskUnappliedEditsBox(form, question, UiText(TextId::Warning))) {
        case UnappliedEdits::Apply: return apply();
        case UnappliedEdits::Discard: return true;
        case UnappliedEdits::Cancel: break;
    }
    return false;
}

}  // namespace Orvix
