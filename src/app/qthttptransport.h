// The Qt Network transport of the assistant client, held to the URL scope it is given (redirects included),
// and the check of an assistant service address the learner typed.
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

#include "assist/api_client.h"

class QNetworkAccessManager;

// What the learner typed as the assistant service's address, judged. Only an address that is used
// goes anywhere: one over HTTPS, or plain HTTP to this machine (127.0.0.0/8, localhost, [::1]), with
// no user name, password, query or fragment. Empty (or blank) means the bundled service.
struct ServiceAddress {
  enum class Verdict {
    Bundled,           // nothing typed
    Used,              // baseUrl is the address, without a trailing slash
    NotAnAddress,      // no scheme and host to read
    OtherScheme,       // neither http:// nor https://
    PlainHttpElsewhere,  // http:// to a host that is not this machine
    Credentials,       // a user name or password in the address
    QueryOrFragment,   // "?..." or "#..." after it
  };
  Verdict verdict = Verdict::Bundled;
  QString baseUrl;  // set when the verdict is Used
  bool used() const { return verdict == Verdict::Used; }
};
ServiceAddress checkServiceAddress(const QString& typed);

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
// The scope is set by whoever knows where the service is; each request (and its redirects) is held to
// the scope it was sent under. With no origins nothing is admitted.
class QtHttpTransport final : public QObject, public vw::HttpTransport {
 public:
  explicit QtHttpTransport(QStringList origins = {}, QObject* parent = nullptr);
  ~QtHttpTransport() override;

  void send(vw::HttpRequest request, std::function<void(vw::Expected<vw::HttpResponse>)> done) override;
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  void setOrigins(QStringList origins) { origins_ = std::move(origins); }

 private:
  QStringList origins_;
  int timeoutMs_ = ASSISTANT_REQUEST_TIMEOUT_MS;
  QNetworkAccessManager* manager_;
};
