// One run of the program's state: the key-value store file, the circuit store, the history and the tick clock.
#include "appsession.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "assistantlauncher.h"
#include "qthttptransport.h"

vw::Expected<std::unique_ptr<AppSession>> AppSession::open(const QString& path, vw::Scheduler& scheduler) {
  const QString folder = QFileInfo(path).absolutePath();
  // mkpath also succeeds when the folder already exists, so reopening a store passes here.
  if (!QDir().mkpath(folder)) return vw::Error{"cannot create the folder " + folder.toStdString()};
  auto storage = vw::SqliteStore::open(QFile::encodeName(path).toStdString());
  if (!storage) return vw::Error{storage.error()};
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<AppSession>(new AppSession(path, std::move(*storage), scheduler));
}

AppSession::AppSession(QString path, std::unique_ptr<vw::SqliteStore> storage, vw::Scheduler& scheduler)
    : path_(std::move(path)), storage_(std::move(storage)), scheduler_(scheduler) {
  transport_.session = this;
  store_ = std::make_unique<vw::app::Store>(*storage_, scheduler_, ids_, stepper_);
  clock_ = std::make_unique<vw::SimulationClock>(*store_, history_, scheduler_);
  assistant_ = std::make_unique<vw::AssistantStore>(apiClient_);
  // Replies to requests about another circuit than the one in the editor are dropped.
  assistant_->setCircuitSource([this] { return store_->state().circuit(); });
}

void AppSession::useBundledService(AssistantLauncher& launcher) {
  setBundledService([&launcher](std::function<void(std::optional<std::string>)> ready) {
    launcher.whenReady([ready = std::move(ready)](std::optional<QString> origin) {
      ready(origin ? std::optional<std::string>(origin->toStdString()) : std::nullopt);
    });
  });
  setServiceRestarter([&launcher](std::function<void(bool)> ready) { launcher.restart(std::move(ready)); });
}

std::optional<std::string> AppSession::typedServiceAddress() const {
  const ServiceAddress address = checkServiceAddress(QString::fromStdString(store_->state().settings.assistantService));
  if (!address.used()) return std::nullopt;
  return address.baseUrl.toStdString();
}

void AppSession::ForwardingTransport::fail(Done done, std::string why) {
  // Told later, as any reply is.
  QTimer::singleShot(0, context.get(), [done = std::move(done), why = std::move(why)] { done(vw::Error{why}); });
}

void AppSession::ForwardingTransport::send(vw::HttpRequest request, Done done) {
  // The client sends paths alone: the address is chosen here, as the request goes out, and only
  // from what the learner typed or what the bundled service said.
  if (!request.url.starts_with('/')) {
    fail(std::move(done), "the request names no path of the assistant service");
    return;
  }
  if (const auto typed = session->typedServiceAddress()) {
    sendTo(*typed, std::move(request), std::move(done), false);
    return;
  }
  if (!locate) {
    fail(std::move(done), "no assistant service is set up");
    return;
  }
  auto held = std::make_shared<std::pair<vw::HttpRequest, Done>>(std::move(request), std::move(done));
  locate([this, held](std::optional<std::string> origin) {
    if (!origin) {
      fail(std::move(held->second), "the assistant service did not start");
      return;
    }
    sendTo(*origin, std::move(held->first), std::move(held->second), true);
  });
}

void AppSession::ForwardingTransport::sendTo(const std::string& base, vw::HttpRequest request, Done done,
                                             bool mayRestart) {
  if (!inner) {
    auto own = std::make_unique<QtHttpTransport>();
    network = own.get();
    inner = std::move(own);
  }
  const std::string path = request.url;
  request.url = base + path;
  // Each request is held to the one address it goes to (redirects included).
  if (network) network->setOrigins({QUrl(QString::fromStdString(base)).adjusted(QUrl::RemovePath).toString()});
  if (!restart || !mayRestart) {
    inner->send(std::move(request), std::move(done));
    return;
  }
  // The bundled service gone (it crashed or was ended): start it once more and resend to wherever
  // it listens now; a second failure is shown as it comes.
  auto resend = std::make_shared<vw::HttpRequest>(request);
  resend->url = path;
  auto finish = std::make_shared<Done>(std::move(done));
  inner->send(std::move(request), [this, resend, finish](vw::Expected<vw::HttpResponse> reply) {
    if (reply) {
      (*finish)(std::move(reply));
      return;
    }
    restart([this, resend, finish, failure = std::move(reply)](bool up) mutable {
      if (!up || !locate) {
        (*finish)(std::move(failure));
        return;
      }
      locate([this, resend, finish](std::optional<std::string> origin) {
        if (!origin) {
          fail(std::move(*finish), "the assistant service did not start again");
          return;
        }
        sendTo(*origin, std::move(*resend), std::move(*finish), false);
      });
    });
  });
}

AppSession::~AppSession() {
  // Closing normally is no failed start.
  if (started_ && !goingOn_) vw::finishStart(*storage_);
  // The clock goes before the store and history it works on.
  clock_.reset();
  assistant_.reset();
}

QString AppSession::defaultStorePath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/voltwick.sqlite");
}

void AppSession::start() {
  if (started_) return;
  started_ = true;
  history_.clear();
  // This runs before the projects load because its result decides which of them open.
  opening_ = vw::beginStart(*storage_);
  store_->initProjects(opening_, welcomeExample_);
  store_->initSettings();
  // Subscribing after the projects are loaded keeps that loading from triggering the reset, and
  // the clock starts last so that ticks find everything in place.
  historyReset_ = history_.clearOnCircuitChange(store_->container());
  clock_->start();
}

void AppSession::framePainted() {
  // A frame painted before the first snapshot does not count, and once goingOn_ is set later
  // frames return at once.
  if (!started_ || goingOn_ || history_.state().snapshots->empty()) return;
  goingOn_ = true;
  vw::finishStart(*storage_);
}
