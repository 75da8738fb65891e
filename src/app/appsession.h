// One run of the program's state: the key-value store file, the circuit store, the history, the tick clock
// and the assistant (its transport, client and store).
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <memory>
#include <string>

#include "appstore.h"
#include "assist/api_client.h"
#include "assist/assistant_store.h"
#include "model/expected.h"
#include "state/circuit_stepper.h"
#include "state/examples.h"
#include "state/id_source.h"
#include "state/scheduler.h"
#include "state/simulation_clock.h"
#include "state/sqlite_store.h"
#include "state/start_mark.h"

class AssistantLauncher;
class QtHttpTransport;

class AppSession {
 public:
  // Opens (creating it and its folders when missing) the store file at path. Fails, leaving the
  // file as it is, when the path cannot be created or holds something that is not a store.
  static vw::Expected<std::unique_ptr<AppSession>> open(const QString& path, vw::Scheduler& scheduler);
  ~AppSession();

  // The store file under the user's application-data folder.
  static QString defaultStorePath();

  vw::app::Store& store() { return *store_; }
  vw::HistoryStore& history() { return history_; }
  vw::Scheduler& scheduler() { return scheduler_; }
  vw::KeyValueStore& storage() { return *storage_; }
  const QString& path() const { return path_; }
  vw::IdSource& ids() { return ids_; }

  // The assistant service: requests go through the session's transport (Qt Network, held to the
  // one address each request goes to, unless replaced). The address is found as each request goes
  // out: the one typed in Settings when it is used (checkServiceAddress), otherwise the bundled
  // service's, once it has said its port. With neither, the request fails as unanswered.
  const vw::ApiClient& apiClient() const { return apiClient_; }
  vw::AssistantStore& assistant() { return *assistant_; }
  // Sends every later request through transport instead (tests use a fake one).
  void setTransport(std::unique_ptr<vw::HttpTransport> transport) {
    transport_.inner = std::move(transport);
    transport_.network = nullptr;
  }
  // Finds the bundled service: calls back with its origin ("http://127.0.0.1:PORT"), at once or once
  // it has started, or with nothing when there is none.
  using ServiceLocator = std::function<void(std::function<void(std::optional<std::string> origin)>)>;
  void setBundledService(ServiceLocator locate) { transport_.locate = std::move(locate); }
  // Starts the bundled service again; calls back with whether it answers now. A request to it that
  // gets no answer at all asks once, and is sent once more to wherever the service now listens.
  using ServiceRestarter = std::function<void(std::function<void(bool up)>)>;
  void setServiceRestarter(ServiceRestarter restart) { transport_.restart = std::move(restart); }
  // Finds, and restarts, the bundled service through launcher (which must outlive the session's requests).
  void useBundledService(AssistantLauncher& launcher);
  // The base URL a request goes to now when the learner named a service that is used, else nothing.
  std::optional<std::string> typedServiceAddress() const;

  // The duties of the canvas's first showing, in order: the history is cleared, the projects and
  // the settings are loaded, and the tick clock starts. Later calls do nothing.
  // The projects open as the core's start rule says: after a start that never got going, a fresh
  // project (openedFreshProject tells so).
  // A new user (nothing stored yet) starts on the example welcomeExample names (none: a fresh project).
  void start();
  void setWelcomeExample(std::string exampleId) { welcomeExample_ = std::move(exampleId); }
  bool started() const { return started_; }
  bool openedFreshProject() const { return opening_ == vw::StartOpening::FreshProject; }
  // The canvas painted a frame. The start has got going once a frame shows a tick's results.
  void framePainted();

 private:
  AppSession(QString path, std::unique_ptr<vw::SqliteStore> storage, vw::Scheduler& scheduler);

  QString path_;
  std::unique_ptr<vw::SqliteStore> storage_;
  vw::Scheduler& scheduler_;
  vw::RandomIdSource ids_;
  vw::CoSimulationStepper stepper_;
  std::unique_ptr<vw::app::Store> store_;
  vw::HistoryStore history_;
  vw::Subscription historyReset_;
  // Puts the service's address before each request's path and forwards it to whichever transport is
  // current, so the client can keep one reference. The Qt Network transport is made on the first
  // request, so that opening the window does not wait for the network stack.
  struct ForwardingTransport final : vw::HttpTransport {
    using Done = std::function<void(vw::Expected<vw::HttpResponse>)>;
    AppSession* session = nullptr;
    std::unique_ptr<vw::HttpTransport> inner;
    QtHttpTransport* network = nullptr;  // inner, when it is the session's own
    ServiceLocator locate;
    ServiceRestarter restart;
    std::unique_ptr<QObject> context = std::make_unique<QObject>();  // ends the failures still to be told
    void send(vw::HttpRequest request, Done done) override;
    void sendTo(const std::string& base, vw::HttpRequest request, Done done, bool mayRestart);
    void fail(Done done, std::string why);
  };
  ForwardingTransport transport_;
  vw::ApiClient apiClient_{transport_, {}};
  std::unique_ptr<vw::AssistantStore> assistant_;
  std::unique_ptr<vw::SimulationClock> clock_;
  bool started_ = false;
  std::string welcomeExample_{vw::WELCOME_EXAMPLE_ID};
  vw::StartOpening opening_ = vw::StartOpening::ActiveProject;
  bool goingOn_ = false;  // a frame has shown the simulation since the start
};
