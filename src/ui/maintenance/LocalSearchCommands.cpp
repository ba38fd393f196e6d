#include "ui/maintenance/LocalSearchCommands.h"

#include <QAction>
#include <QMessageBox>

#include "core/maintenance/LocalSearchRun.h"
#include "core/shell/TextCodec.h"
#include "ui/maintenance/EscapeWatch.h"
#include "ui/search/SearchCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"

TLocalSearchCommands::TLocalSearchCommands(TMainForm* form) : QObject(form), m_form(form) {
    setObjectName(QStringLiteral("LocalSearchCommands"));
    TSearchCommands* search = SearchCommands(form);
    search->LocalSearch = [this](TSessionNode* folder, const std::vector<std::string>& drives) {
        Run(folder, drives);
    };
    QAction* action = form->Action(QStringLiteral("actLocSearch"));
    action->setEnabled(true);
    connect(action, &QAction::triggered, search, [search] { search->NewFileSearch(); });
}

void TLocalSearchCommands::Run(TSessionNode* folder, const std::vector<std::string>& drives) {
    TSearchCommands* search = SearchCommands(m_form);
    TLocalSearchRun run(m_form->SessionTree);
    run.Log = m_form->Log();
    m_run = &run;
    TMainStatusBar* bar = m_form->StatusBar();
    m_form->EnterProgressMode(m_form->Opts.MaxLResults);
    connect(bar, &TMainStatusBar::cancelRequested, &run, &TLocalSearchRun::Stop);
    connect(&run, &TLocalSearchRun::FolderChanged, bar,
            [bar](const std::string& shown) { bar->SetPanelText(LangText(1460) + BytesToQString(shown)); });
    connect(&run, &TLocalSearchRun::ProgressStep, bar, &TMainStatusBar::StepProgress);
    connect(&run, &TLocalSearchRun::RecordAdded, search,
            [search](TSessionNode* f, TSessionNode* record) { search->ShowRecordRow(f, record); });
    bool ok;
    {
        const TEscapeWatch escape([&run] { run.Stop(); });
        ok = run.Run(m_form->Opts, search->State().Keywords, drives, folder);
    }
    m_run = nullptr;
    bar->SetPanelText(QString());
    m_form->LeaveProgressMode();
    if (run.WasStopped())
        m_form->StopRequest = true;
    if (!ok) {
        const int text = run.Error->Kind == EFindFileError::InvalidFilename ? 1461 : 1462;
        QMessageBox::critical(m_form, ProgramName(), LangFormat(text, {BytesToQString(run.Error->Value)}));
    }
}

TLocalSearchCommands* InstallLocalSearch(TMainForm* form) {
    return new TLocalSearchCommands(form);
}
