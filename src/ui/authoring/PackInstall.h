// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The package installer: the package's description in TfrmPInstall, the user's consent, then
// the package's files into its folder of the user's engine library.

#include <QDialog>
#include <functional>
#include <string>

#include "core/authoring/PackageFormat.h"
#include "ui/authoring/AuthoringPrompts.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TfrmPInstall : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPInstall(const TPackageInfo& info, QWidget* parent = nullptr);
    QListWidget* lstCategories() const { return m_lstCategories; }
    QLabel* lblPackage() const { return m_lblPackage; }
    QLabel* lblVersion() const { return m_lblVersion; }
    QPushButton* InstallButton() const { return m_btnInstall; }

private:
    QLabel* m_lblPackage = nullptr;
    QLabel* m_lblVersion = nullptr;
    QListWidget* m_lstCategories = nullptr;
    QPushButton* m_btnInstall = nullptr;
};

struct TInstallerHooks {
    // The categories-bar customization; empty while it does not exist.
    std::function<void()> CustomizeBar;
    // Refills the categories bar.
    std::function<void()> RefreshBar;
};

// Installs the package at `path`; true when its files are in the library. Nothing happens
// when no file is there; every refusal and failure is said in a message.
bool RunPackageInstaller(QWidget* parent, const std::string& appPath, const QString& path,
                         const TAuthoringPrompts& prompts, const TInstallerHooks& hooks);
