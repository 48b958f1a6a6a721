/*
 * Puts a check box on each row of a list box backed by a QListWidget, keeping each tick in its
 * item's check state. The itemChanged signal fires OnClickCheck unless FApplying is set.
 * SetChecked and RowsAdded set FApplying while they change states, so only changes made outside
 * them, such as ToggleByUser, fire the handler.
 */
#include "platform/gui/CheckLst.h"

#include <QListWidget>

#include "platform/gui/ControlsQt.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

namespace {

QListWidget* ListOf(const TWinControl* c) { return static_cast<QListWidget*>(ControlAccess::Widget(c)); }

} // namespace

TCheckListBox::TCheckListBox(rtl::TComponent* owner) : TCustomListBox(owner)
{
    QListWidget* w = ListOf(this);
    QObject::connect(w, &QListWidget::itemChanged, w, qtw::Guarded<QListWidgetItem*>([this](QListWidgetItem*) {
        if (!FApplying) {
            if (const auto handler = OnClickCheck) handler(this);
        }
    }));
}

// New rows get a check box, unticked; a rewrite of Items unticks them all.
void TCheckListBox::RowsAdded(int first, int count)
{
    QListWidget* w = ListOf(this);
    // After a full rewrite of Items, every row is reset, not just the added range.
    if (Items()->LastChange().Kind == rtl::TStringsChangeKind::scAll) first = 0, count = w->count();
    // TRestoreOnExit puts FApplying back on leaving the scope.
    rtl::TRestoreOnExit applying(FApplying, true);
    for (int i = first; i < first + count; ++i) {
        QListWidgetItem* it = w->item(i);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
}

bool TCheckListBox::Checked(int index) const
{
    QListWidgetItem* it = ListOf(this)->item(index);
    // A missing row throws EListError naming the index.
    if (!it) throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return it->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool value)
{
    QListWidgetItem* it = ListOf(this)->item(index);
    if (!it) throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    rtl::TRestoreOnExit applying(FApplying, true);
    it->setCheckState(value ? Qt::Checked : Qt::Unchecked);
}

void TCheckListBox::ToggleByUser(int index)
{
    QListWidgetItem* it = ListOf(this)->item(index);
    if (!it) throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    // FApplying stays unset here, so the change fires OnClickCheck.
    it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace gui
