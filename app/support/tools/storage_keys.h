#pragma once

#include <QLatin1StringView>

// Every key the board keeps in its preference store. The names are part of
// the stored data: a new build must read what an older one wrote, so they
// never change.
namespace StorageKeys {

using namespace Qt::StringLiterals;

// The token record (JSON), protected at rest; removed when the token is cleared.
inline constexpr auto authData = "ServiceAuth.keyStorageAuthData"_L1;
// The pairing payload (JSON); removed on reset.
inline constexpr auto payload = "ServicePayloads.keyPayload"_L1;
// "restaurant" or "terminalGroup"; removed on reset.
inline constexpr auto subscriptionMode = "ServicePayloads.keySubscriptionMode"_L1;
// The computer name reported at connect.
inline constexpr auto deviceName = "ServiceDevice.keyDeviceName"_L1;
// This board's own terminal id (UUID v4); never removed.
inline constexpr auto terminalId = "ServiceTerminals.keyTerminalId"_L1;
// The last applied queue configuration (JSON); removed on reset.
inline constexpr auto eqConfig = "ServiceEqLocalConfig.eqConfig"_L1;
// The kiosk id label of shipped logs (UUID v4); never removed.
inline constexpr auto kioskId = "ServiceLogSender.kioskid"_L1;
// Log shipping on or off (flag); absent means the deployment default.
inline constexpr auto logSenderEnabled = "ServiceLogSender.logsenderenabled"_L1;
// Windowed (true) or kiosk full screen (false or absent).
inline constexpr auto windowedMode = "ToolsAppWindow.windowedMode"_L1;

} // namespace StorageKeys
