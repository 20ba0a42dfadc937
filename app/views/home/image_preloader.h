#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace ImagePreloader {

// Decodes the picture once on a worker thread, so the file is known to be
// readable and is warm when a view first shows it. Completes with the
// reader's error when it could not be decoded.
QCoro::Task<std::optional<QString>> preload(QString path);

} // namespace ImagePreloader
