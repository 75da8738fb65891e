// One run of the program's state: the key-value store file, the circuit store, the history and the tick clock.
#include "appsession.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "qthttptransport.h"

vw::Expected<std::unique_ptr<AppSession>> AppSession::open(const QString& path, vw::Scheduler& scheduler) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return vw::Error{"cannot create the folder " + folder.toStdString()};
  auto storage = vw::SqliteStore::open(QFile::encodeName(path).toStdString());
  if (!storage) return vw::Error{storage.error()};
  return std::unique_ptr<AppSession>(new AppSession(path, std::move(*storage), scheduler));
}

AppSession::AppSession(QString path, std::unique_ptr<vw::SqliteStore> storage, vw::Scheduler& scheduler)
    : path_(std::move(path)), storage_(std::move(storage)), scheduler_(scheduler) {
  store_ = std::make_unique<vw::app::Store>(*storage_, scheduler_, ids_, stepper_);
  clock_ = std::make_unique<vw::SimulationClock>(*store_, history_, scheduler_);
  assistant_ = std::make_unique<vw::AssistantStore>(apiClient_);
  // Replies to requests about another circuit than the one in the editor are dropped.
  assistant_->setCircuitSource([this] { return store_->state().circuit(); });
}

void AppSession::ForwardingTransport::send(vw::HttpRequest request,
                                           std::function<void(vw::Expected<vw::HttpResponse>)> done) {
  if (!inner) inner = std::make_unique<QtHttpTransport>();
  const bool local = request.url.rfind(LOCAL_ASSISTANT_ORIGIN, 0) == 0 &&
                     request.url.size() > std::string_view(LOCAL_ASSISTANT_ORIGIN).size() &&
                     request.url[std::string_view(LOCAL_ASSISTANT_ORIGIN).size()] == '/';
  if (!restart || !local) {
    inner->send(std::move(request), std::move(done));
    return;
  }
  // The service gone (it crashed or was ended): start it once more and resend; a second failure
  // is shown as it comes.
  auto resend = std::make_shared<vw::HttpRequest>(request);
  auto finish = std::make_shared<std::function<void(vw::Expected<vw::HttpResponse>)>>(std::move(done));
  inner->send(std::move(request), [this, resend, finish](vw::Expected<vw::HttpResponse> reply) {
    if (reply) {
      (*finish)(std::move(reply));
      return;
    }
    restart([this, resend, finish, failure = std::move(reply)](bool up) mutable {
      if (!up) {
        (*finish)(std::move(failure));
        return;
      }
      inner->send(std::move(*resend), std::move(*finish));
    });
  });
}

AppSession::~AppSession() {
  // Closing normally is no failed start.
  if (started_ && !goingOn_) vw::finishStart(*storage_);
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
  opening_ = vw::beginStart(*storage_);
  store_->initProjects(opening_, welcomeExample_);
  store_->initSettings();
  historyReset_ = history_.clearOnCircuitChange(store_->container());
  clock_->start();
}

void AppSession::framePainted() {
  if (!started_ || goingOn_ || history_.state().snapshots->empty()) return;
  goingOn_ = true;
  vw::finishStart(*storage_);
}
