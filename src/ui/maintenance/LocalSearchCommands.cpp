// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/maintenance/LocalSearchCommands.h"

#include <QAction>
#include <QMessageBox>

#include "core/maintenance/LocalSearchRun.h"
#include "core/shell/TextCodec.h"
#include "ui/search/SearchCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"

TLocalSearchCommands::TLocalSearchCommands(TMainForm* form, TSearchCommands* search)
    : QObject(form), m_form(form), m_search(search) {
    setObjectName(QStringLiteral("LocalSearchCommands"));
    QAction* action = form->Action(QStringLiteral("actLocSearch"));
    action->setEnabled(true);
    connect(action, &QAction::triggered, search, [search] { search->NewFileSearch(); });
}

void TLocalSearchCommands::Run(TSessionNode* folder, const std::vector<std::string>& drives) {
    TLocalSearchRun run(m_form->SessionTree);
    run.Log = m_form->Log();
    // Older text files in the interface language are read in its single-byte charset.
    run.LegacyCharset = TLangManager::instance().CurrentLegacyCharset().toStdString();
    TMainStatusBar* bar = m_form->StatusBar();
    m_form->EnterProgressMode(m_form->Opts.MaxLResults);
    // Esc and the Cancel panel end the wait at once.
    connect(&m_form->Operations(), &TOperationState::stopRequested, &run, &TLocalSearchRun::Stop);
    connect(&run, &TLocalSearchRun::FolderChanged, bar,
            [bar](const std::string& shown) { bar->SetPanelText(LangText(1460) + BytesToQString(shown)); });
    connect(&run, &TLocalSearchRun::ProgressStep, bar, &TMainStatusBar::StepProgress);
    // The records it adds reach the views through the session model.
    const bool ok = run.Run(m_form->Opts, m_search->State().Keywords, drives, folder);
    bar->SetPanelText(QString());
    m_form->LeaveProgressMode();
    // The total limit ends the run as a stop request does.
    if (run.WasStopped() && !m_form->Operations().StopRequested())
        m_form->Operations().RequestStop();
    if (!ok) {
        const int text = run.Error->Kind == EFindFileError::InvalidFilename ? 1461 : 1462;
        QMessageBox::critical(m_form, ProgramName(), LangFormat(text, {BytesToQString(run.Error->Value)}));
    }
}
