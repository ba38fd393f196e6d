// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/maintenance/LocalSearchCommands.h"

#include <QMessageBox>

#include "core/maintenance/LocalSearchRun.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"

TLocalSearchCommands::TLocalSearchCommands(TMainForm* form) : QObject(form), m_form(form) {
    setObjectName(QStringLiteral("LocalSearchCommands"));
}

TLocalSearchCommands::~TLocalSearchCommands() = default;

void TLocalSearchCommands::Run(TSessionNode* folder, const std::string& keywords,
                               const std::vector<std::string>& drives) {
    if (m_run)
        return;
    m_run = std::make_unique<TLocalSearchRun>(m_form->SessionTree);
    TLocalSearchRun& run = *m_run;
    run.Log = m_form->Log();
    // Older text files in the interface language are read in its single-byte charset.
    run.LegacyCharset = TLangManager::instance().CurrentLegacyCharset().toStdString();
    TMainStatusBar* bar = m_form->StatusBar();
    m_busy.emplace(m_form->Operations().BeginBusy());
    m_form->EnterProgressMode(m_form->Opts.MaxLResults);
    // Esc and the Cancel panel end the run at once.
    connect(&m_form->Operations(), &TOperationState::stopRequested, &run, &TLocalSearchRun::Stop);
    connect(&run, &TLocalSearchRun::FolderChanged, bar,
            [bar](const std::string& shown) { bar->SetPanelText(LangText(1460) + BytesToQString(shown)); });
    connect(&run, &TLocalSearchRun::ProgressStep, bar, &TMainStatusBar::StepProgress);
    connect(&run, &TLocalSearchRun::Finished, this, &TLocalSearchCommands::runEnded, Qt::QueuedConnection);
    // The records it adds reach the views through the session model.
    if (!run.Start(m_form->Opts, keywords, drives, folder))
        runEnded();
}

void TLocalSearchCommands::runEnded() {
    const std::unique_ptr<TLocalSearchRun> run = std::move(m_run);
    m_form->StatusBar()->SetPanelText(QString());
    m_form->LeaveProgressMode();
    // The total limit ends the run as a stop request does.
    if (run->WasStopped() && !m_form->Operations().StopRequested())
        m_form->Operations().RequestStop();
    if (run->Error) {
        const int text = run->Error->Kind == EFindFileError::InvalidFilename ? 1461 : 1462;
        QMessageBox::critical(m_form, ProgramName(), LangFormat(text, {BytesToQString(run->Error->Value)}));
    }
    m_busy.reset();
    emit RunEnded();
}
