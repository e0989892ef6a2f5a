#pragma once
// A check list of parts that accepts configuration files dropped from the file manager.
// Which layer a dropped file goes to is the owner's business: the list only reports the paths
// (local files, in drop order).
#include <QListWidget>
#include <QStringList>

namespace Orvix {

class DropFilesCheckList : public QListWidget {
    Q_OBJECT
public:
    explicit DropFilesCheckList(QWidget* parent = nullptr);

signals:
    void filesDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace Orvix
