/*
 * Shows its fixed view through the connect flow's common dialog frame.
 */
#include "dialog_connect_error.h"

#include "eq_connect_dialog.h"

Completion<QVariant> DialogConnectError::show(QQuickItem *context)
{
    return EqConnectDialog::show(context, view);
}
