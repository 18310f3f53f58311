/*
 * Builds and shows the main window once the application's name and translations are set, taking
 * the archive's place from a --archive argument. A window whose construction throws is reported in
 * a message box, and the caller gets nullptr.
 */
#include "app/start.h"

#include <QApplication>

#include "app/widgets/message_box.h"
#include "archive/default_place.h"

namespace vilt::app {

std::unique_ptr<MainWindow> startMainWindow(const QStringList& arguments) {
    QApplication::setApplicationName(QStringLiteral("vilt-service"));
    installTranslations();
    const qsizetype archiveAt = arguments.indexOf(QStringLiteral("--archive"));
    // Index 0, the program's own name, is not taken as the flag; a --archive with nothing after it
    // falls back to the default place.
    const QString archivePath = archiveAt > 0 && archiveAt + 1 < arguments.size()
                                    ? arguments[archiveAt + 1]
                                    : archive::defaultArchivePath();
    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>(nullptr, archivePath);
    } catch (const std::exception& error) {
        showError(QString::fromStdString(error.what()));
        return nullptr;
    }
    window->show();
    return window;
}

}  // namespace vilt::app
