// The thread the workbench checks on. The library keeps its state in
// process-wide variables, so every check, and every release of a check's
// trees and scope, runs here, one job at a time, in the order given; the
// window's thread only reads the results of finished checks.
#pragma once

#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace torvane {

class TCheckThread : public QThread {
 public:
  TCheckThread();
  // Runs the jobs still waiting, then ends the thread.
  ~TCheckThread() override;

  // Queues Job; when it has run, Done (if any) runs on Context's thread.
  void Start(std::function<void()> Job, QObject* Context = nullptr, std::function<void()> Done = {});
  // Runs Job after the jobs before it and waits for it; what Job throws is
  // thrown here.
  void Run(const std::function<void()>& Job);

 protected:
  void run() override;

 private:
  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FJobs;
  bool FStopping = false;
};

}  // namespace torvane
