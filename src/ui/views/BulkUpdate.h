// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bulk changes of both views: views busy, updates off and the view events detached for the
// lifetime of the object, so that no early return leaves the views standing still.

#include <QTreeWidget>

#include "ui/shell/MainForm.h"
#include "ui/shell/OperationState.h"
#include "ui/views/SessionViews.h"

class TBulkUpdate {
public:
    TBulkUpdate(TMainForm* form, TSessionViews* views)
        : m_form(form), m_views(views), m_busy(form->Operations().BeginViewsBusy()) {
        form->KeywordsTree()->setUpdatesEnabled(false);
        form->ResultsTree()->setUpdatesEnabled(false);
        views->DetachViewEvents();
    }
    ~TBulkUpdate() {
        m_views->AttachViewEvents();
        m_form->KeywordsTree()->setUpdatesEnabled(true);
        m_form->ResultsTree()->setUpdatesEnabled(true);
    }
    TBulkUpdate(const TBulkUpdate&) = delete;
    TBulkUpdate& operator=(const TBulkUpdate&) = delete;

private:
    TMainForm* m_form;
    TSessionViews* m_views;
    TOperationState::TScope m_busy;
};
