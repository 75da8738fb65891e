// The Qt Network transport of the assistant client, held to the URL scope it is given (redirects included),
// and the check of an assistant service address the learner typed.
#include "qthttptransport.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {

// Replies with these statuses carry no body.
bool hasNoBody(int status) { return status == 101 || status == 103 || status == 204 || status == 205 || status == 304; }

int defaultPort(const QString& scheme) { return scheme == QLatin1String("https") ? 443 : 80; }

struct AssistantToken {
  QString origin;
  QByteArray token;
};

// One instance for the process, built on the first call. It is returned by reference so that
// setAssistantToken can replace it and send reads the current value for each request.
AssistantToken& assistantToken() {
  static AssistantToken token;
  return token;
}

bool sameOrigin(const QUrl& url, const QString& origin) {
  const QUrl o(origin, QUrl::StrictMode);
  return o.scheme() == url.scheme() && o.host() == url.host() &&
         o.port(defaultPort(o.scheme())) == url.port(defaultPort(url.scheme()));
}

}  // namespace

void setAssistantToken(const QString& origin, const QByteArray& token) { assistantToken() = {origin, token}; }

ServiceAddress checkServiceAddress(const QString& typed) {
  using Verdict = ServiceAddress::Verdict;
  const QString text = typed.trimmed();
  if (text.isEmpty()) return {};
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return {Verdict::NotAnAddress, {}};
  const QString scheme = url.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {Verdict::OtherScheme, {}};
  if (!url.userInfo().isEmpty() || text.section(QLatin1String("//"), 1).section(QLatin1Char('/'), 0, 0).contains(QLatin1Char('@')))
    return {Verdict::Credentials, {}};
  if (url.hasQuery() || url.hasFragment()) return {Verdict::QueryOrFragment, {}};
  if (scheme == QLatin1String("http")) {
    // QUrl gives the host in lower case, and IPv4 and IPv6 literals in their canonical form.
    const QString host = url.host();
    const bool thisMachine = host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    if (!thisMachine) return {Verdict::PlainHttpElsewhere, {}};
  }
  QString base = url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return {Verdict::Used, base};
}

bool isInHttpScope(const QUrl& url, const QStringList& origins) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
  if (!url.userInfo().isEmpty()) return false;
  const QString scheme = url.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  for (const auto& text : origins) {
    const QUrl origin(text, QUrl::StrictMode);
    if (origin.scheme() == scheme && origin.host() == url.host() &&
        origin.port(defaultPort(scheme)) == url.port(defaultPort(scheme)))
      return true;
  }
  return false;
}

QtHttpTransport::QtHttpTransport(QStringList origins, QObject* parent)
    : QObject(parent), origins_(std::move(origins)), manager_(new QNetworkAccessManager(this)) {}

QtHttpTransport::~QtHttpTransport() = default;

void QtHttpTransport::send(vw::HttpRequest request, std::function<void(vw::Expected<vw::HttpResponse>)> done) {
  const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
  if (!isInHttpScope(url, origins_)) {
    // Refused here, before any traffic; the caller still hears back later, as with any reply.
    QTimer::singleShot(0, this, [done = std::move(done), text = request.url] {
      done(vw::Error{"the URL " + text + " is outside the assistant's scope"});
    });
    return;
  }
  QNetworkRequest outgoing(url);
  outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  for (const auto& header : request.headers)
    outgoing.setRawHeader(QByteArray::fromStdString(header.name), QByteArray::fromStdString(header.value));
  const AssistantToken& token = assistantToken();
  if (!token.token.isEmpty() && sameOrigin(url, token.origin)) outgoing.setRawHeader("Authorization", "Bearer " + token.token);
  const QByteArray method = QByteArray::fromStdString(request.method);
  QNetworkReply* reply = nullptr;
  if (request.body && !request.body->empty())
    reply = manager_->sendCustomRequest(outgoing, method, QByteArray::fromStdString(*request.body));
  else
    reply = manager_->sendCustomRequest(outgoing, method);

  auto leftScope = std::make_shared<QString>();
  // A reply that never ends is a failure like no reply at all.
  auto timedOut = std::make_shared<bool>(false);
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
    *timedOut = true;
    reply->abort();
  });
  deadline->start(timeoutMs_);
  connect(reply, &QNetworkReply::redirected, reply, [reply, leftScope, origins = origins_](const QUrl& target) {
    const QUrl next = reply->url().resolved(target);
    if (isInHttpScope(next, origins)) {
      emit reply->redirectAllowed();
    } else {
      *leftScope = next.toString();
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [reply, leftScope, timedOut, ms = timeoutMs_, done = std::move(done)] {
    reply->deleteLater();
    if (*timedOut) {
      done(vw::Error{"the assistant did not answer within " + std::to_string(ms) + " ms"});
      return;
    }
    if (!leftScope->isEmpty()) {
      done(vw::Error{"a redirect left the assistant's scope: " + leftScope->toStdString()});
      return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
      done(vw::Error{reply->errorString().toStdString()});
      return;
    }
    vw::HttpResponse response;
    response.status = status.toInt();
    if (!hasNoBody(response.status)) response.body = reply->readAll().toStdString();
    done(std::move(response));
  });
}
