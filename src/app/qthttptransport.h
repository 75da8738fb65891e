// The assistant client's transport on Qt Network, held to a fixed URL scope (redirects included).
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

#include "assist/api_client.h"

class QNetworkAccessManager;

// The origin of the program's own assistant service on this machine.
inline constexpr char LOCAL_ASSISTANT_ORIGIN[] = "http://127.0.0.1:3000";
// The hosted assistant service.
inline constexpr char HOSTED_ASSISTANT_ORIGIN[] = "https://assistant.voltwick.app";

// The origins requests may go to: the hosted service over HTTPS (and the build's base URL when it is
// another HTTPS origin), and the local service over plain HTTP on the loopback address, port 3000.
QStringList httpScopeOrigins();

// How long a request may take, from sending to the reply's last byte, before it fails as a
// transport failure (the window then shows its connection text).
inline constexpr int ASSISTANT_REQUEST_TIMEOUT_MS = 30000;

// The token the local service was started with, for the service at origin alone: requests to that
// origin carry it as "Authorization: Bearer TOKEN", so the service counts them apart from other
// local programs. Process-wide; an empty token sends none.
void setAssistantToken(const QString& origin, const QByteArray& token);

// Whether url lies under one of the origins: same scheme, host and port, and no user name or
// password. Origins are written "scheme://host[:port]".
bool isInHttpScope(const QUrl& url, const QStringList& origins);

// Sends requests on the interface thread; each reply comes back later through the event loop.
// A URL outside the scope, or a redirect leaving it, fails as a transport failure; a URL outside
// the scope never reaches the network.
class QtHttpTransport final : public QObject, public vw::HttpTransport {
 public:
  explicit QtHttpTransport(QStringList origins = httpScopeOrigins(), QObject* parent = nullptr);
  ~QtHttpTransport() override;

  void send(vw::HttpRequest request, std::function<void(vw::Expected<vw::HttpResponse>)> done) override;
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }

 private:
  QStringList origins_;
  int timeoutMs_ = ASSISTANT_REQUEST_TIMEOUT_MS;
  QNetworkAccessManager* manager_;
};
