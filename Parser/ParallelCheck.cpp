#include "ParallelCheck.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "Blocks.h"
#include "BodyEnd.h"
#include "Expressions.h"
#include "Index.h"
#include "Statements.h"

namespace torvane {

namespace {

// The place of a token the scanner has not reached: its first byte, and its
// line as the scanner counts it (from 0) with the line's first byte.
struct TTextPlace {
  const char* At = nullptr;
  uint32_t Line = 0;
  const char* LineStart = nullptr;
};

// A function handed on: its header and body, checked apart.
struct TUnit {
  TFunction* Function = nullptr;
  // The first token after the name as the calling thread's scanner left it,
  // and where it went on; once the header is parsed, the body's.
  TTokenInfo First;
  const char* Cursor = nullptr;
  TTextPlace End;                // the "endfunction" where the body's check must end
  TIdentifier* Last = nullptr;   // the last name of the scope's chain that it sees
  TErrorInfo* After = nullptr;   // the root's last record before it, or nullptr
  TErrorInfo* Records = nullptr;  // the header's and the body's, linked
  TErrorInfo* LastRecord = nullptr;
  size_t Index = 0;              // in text order
};

// The functions handed on, in text order, in chunks that never move: the
// calling thread appends, the others read what it has published.
struct TChunk {
  static constexpr size_t Size = 1024;
  std::atomic<TChunk*> Next{nullptr};
  // Made as the calling thread hands the functions on, not cleared first.
  alignas(TUnit) unsigned char Storage[Size * sizeof(TUnit)];
  TUnit& Unit(size_t I) { return reinterpret_cast<TUnit*>(Storage)[I]; }
};
static_assert(std::is_trivially_destructible_v<TUnit>, "units are never destroyed");

// One of the places the functions are checked in: a view of the scope that
// follows the scope's chain, never back, a root for the records, and where
// it is in the chunks. The headers have one, checked in order by one thread
// at a time; each thread has one for bodies.
struct alignas(64) TPlace {
  TScope View;
  TIdentifier* Shown = nullptr;  // the last name of the chain in View
  bool Started = false;
  TDocumentInfo Root;
  TChunk* Chunk = nullptr;  // holds the functions from First on
  size_t First = 0;
  std::vector<TUnit*> Reporting;  // the functions with records whose bodies it checked
};

// A stretch of the text whose line marks one thread finds (MarkLines).
struct TStretch {
  uint32_t From = 0, To = 0;
  std::vector<TLineMark> Marks;
  uint32_t Breaks = 0;
  std::atomic<bool> Done{false};
};
constexpr uint32_t StretchSize = 256 << 10;

// Thrown through the calling thread's check to have the text checked again alone.
struct TIrregular {};

// Bodies a thread takes at once, and functions the calling thread hands on
// before it tells the others.
constexpr size_t Batch = 16;
constexpr size_t Publish = 8;

// A thread with nothing to do sleeps a little: the calling thread hands
// functions on faster than one thread checks them, and a thread that spun
// would take processor time from it on a busy machine.
void Pause() { std::this_thread::sleep_for(std::chrono::microseconds(100)); }

// A counter that threads read and write, on a cache line of its own.
struct alignas(64) TCounter {
  std::atomic<size_t> Value{0};
};

class TPipeline final : public TFunctionTaker {
 public:
  TPipeline(TDocument* Scope, const char* Text, size_t Size, unsigned Threads);
  ~TPipeline();

  std::vector<TPlace> FBodies;  // one for each thread
  TDocumentInfo* FRoot = nullptr;
  // The calling thread's receiver of children, behind Intercept.
  TChildFinished FChildFinished = nullptr;
  void* FChildUser = nullptr;
  alignas(64) std::atomic<bool> FFailed{false};
  std::mutex FErrorLock;
  std::exception_ptr FError;

  bool Take(TFunction* Function) override;
  void BeforeGlobals() override { AwaitHeaders(); }
  // Checks headers and bodies until the pipeline is closed and none is left.
  void Work(TPlace& Bodies);
  // No function is handed on from now on.
  void Close();
  // Closes and waits for every function handed on, which other threads
  // check; throws TIrregular when a check did not end where it had to.
  void Settle();
  // Puts the functions' records into the root's list.
  void Merge();
  // Frees the functions' records.
  void Discard();
  // Gives the views' pools to the scope, once the calling thread is done with
  // it, and frees them.
  void EndViews();
  size_t Handed() const { return FCount; }
  size_t Kept() const { return FKept; }

  static void Intercept(void* User, TDocumentInfo* Child);

 private:
  TUnit& At(TPlace& Place, size_t Index);
  void Show(TPlace& Place, const TUnit& Unit);
  void PrefetchNames(const TPlace& Place, const TUnit& Next);
  void Start(TPlace& Place, TUnit& Unit);
  void Finish(TPlace& Place, TUnit& Unit);
  void Fail();
  bool MarkStretch();
  bool CheckHeaders();
  bool CheckBodies(TPlace& Bodies);
  // Where the body that goes on at the scanner's cursor ends, as the marks
  // tell; At is nullptr when it may end otherwise.
  TTextPlace BodyEnd();
  void Mark(TStretch& Stretch);
  // The scope as the first function handed on sees it, for the views.
  void TakeSnapshot();
  // Waits until every function handed on has its header parsed.
  void AwaitHeaders();
  template <typename F>
  void ForEach(F Visit);

  TDocument* FScope;
  const char* FText;
  std::vector<TStretch> FStretches;
  std::unique_ptr<TChunk> FFirst;
  // The calling thread's own, apart from what the others write and read:
  // its place in the marks (a stretch, a mark in it, the line breaks before
  // the stretch), the last chunk, the functions handed on and kept.
  alignas(64) size_t FStretch = 0;
  size_t FMark = 0;
  uint32_t FLinesBefore = 0;
  TChunk* FLast;
  size_t FCount = 0;
  size_t FKept = 0;
  bool FSettled = false;
  // The views start as copies of the scope as the first function handed on
  // saw it, made by the calling thread before it hands that function on.
  TIdentifier* FSnapshotLast = nullptr;
  TScope FSnapshot;
  TPlace FHeaders;        // under FHeaderLock
  std::mutex FHeaderLock;
  TCounter FNextStretch;  // the first stretch no thread has taken
  TCounter FPublished;    // functions handed on that the others may take
  TCounter FParsed;       // headers parsed: bodies that may be taken
  TCounter FTaken;        // bodies taken
  TCounter FDone;         // bodies checked
  alignas(64) std::atomic<bool> FClosed{false};
};

TPipeline::TPipeline(TDocument* Scope, const char* Text, size_t Size, unsigned Threads)
    : FBodies(Threads),
      FScope(Scope),
      FText(Text),
      FStretches(Size / StretchSize + 1),
      FFirst(new TChunk),
      FLast(FFirst.get()) {
  for (size_t I = 0; I < FStretches.size(); ++I) {
    FStretches[I].From = uint32_t(I * StretchSize);
    FStretches[I].To = uint32_t(I + 1 == FStretches.size() ? Size + 1 : (I + 1) * StretchSize);
  }
  auto Prepare = [&](TPlace& Place) {
    Place.Chunk = FFirst.get();
    Place.Root.Name = "Test";
    Place.Root.Input = Text;
  };
  Prepare(FHeaders);
  for (TPlace& Place : FBodies) Prepare(Place);
}

TPipeline::~TPipeline() {
  std::unique_ptr<TChunk> Chunk = std::move(FFirst);
  while (Chunk) Chunk.reset(Chunk->Next.load());
}

void TPipeline::Mark(TStretch& Stretch) {
  Stretch.Breaks = MarkLines(FText, Stretch.From, Stretch.To, Stretch.Marks);
  Stretch.Done.store(true, std::memory_order_release);
}

// The next stretch no thread has taken; whether there was one.
bool TPipeline::MarkStretch() {
  if (FNextStretch.Value.load(std::memory_order_relaxed) >= FStretches.size()) return false;
  const size_t Taken = FNextStretch.Value.fetch_add(1, std::memory_order_relaxed);
  if (Taken >= FStretches.size()) return false;
  Mark(FStretches[Taken]);
  return true;
}

TTextPlace TPipeline::BodyEnd() {
  const uint32_t From = uint32_t(Cursor - FText);
  for (; FStretch < FStretches.size(); ++FStretch, FMark = 0) {
    TStretch& Stretch = FStretches[FStretch];
    // Marked by another thread, or by this one with what no other has taken.
    while (!Stretch.Done.load(std::memory_order_acquire))
      if (!MarkStretch()) std::this_thread::yield();
    if (Stretch.To > From) {
      const std::vector<TLineMark>& Marks = Stretch.Marks;
      while (FMark < Marks.size() && Marks[FMark].LineStart < From) ++FMark;
      if (FMark < Marks.size()) {
        const TLineMark& Mark = Marks[FMark];
        if (Mark.Kind != lmEndFunction) return {};
        // The lines this thread reads next, far from those it read last:
        // the next functions' headers and ends, the marks after this one.
        for (size_t Ahead = FMark + 1; Ahead < Marks.size() && Ahead <= FMark + 4; ++Ahead)
          Prefetch(FText + Marks[Ahead].First);
        return {FText + Mark.First, FLinesBefore + Mark.Line, FText + Mark.LineStart};
      }
    }
    FLinesBefore += Stretch.Breaks;
  }
  return {};
}

bool TPipeline::Take(TFunction* Function) {
  TTextPlace End;
  if (!FSettled && CurrentToken.Document == FRoot && CurrentDocumentInfo == FRoot && !ChildrenLeft)
    End = BodyEnd();
  if (!End.At) {
    // Checked here, it may read the headers of the functions handed on.
    ++FKept;
    AwaitHeaders();
    return false;
  }
  if (FCount && FCount % TChunk::Size == 0) {
    auto* Chunk = new TChunk;
    FLast->Next.store(Chunk, std::memory_order_release);
    FLast = Chunk;
  }
  if (!FCount) TakeSnapshot();
  TUnit& Unit = *new (&FLast->Unit(FCount % TChunk::Size)) TUnit;
  Unit.Function = Function;
  Unit.First = CurrentToken;
  Unit.Cursor = Cursor;
  Unit.End = End;
  Unit.Last = FScope->FLast;
  Unit.After = FRoot->LastError;
  Unit.Index = FCount;
  if (++FCount % Publish == 0) FPublished.Value.store(FCount, std::memory_order_release);
  // On at the "endfunction", as if the header and the body had been checked.
  Cursor = End.At;
  CurrentToken.Line = End.Line;
  CurrentToken.LineStart = End.LineStart;
  Next();
  return true;
}

// The scope's table as it is now is the view of its names so far: a copy
// of it, when it has one, else a view that shows them one by one.
void TPipeline::TakeSnapshot() {
  FSnapshotLast = FScope->FLast;
  if (FScope->FTable) {
    FSnapshot.CopyView(*FScope);
    return;
  }
  FSnapshot.StartView(*FScope, 2 * FScope->FCount);
  for (TIdentifier* Name = FSnapshotLast ? FScope->FFirst : nullptr; Name; Name = Name->Next) {
    FSnapshot.Show(Name);
    if (Name == FSnapshotLast) break;
  }
}

void TPipeline::AwaitHeaders() {
  FPublished.Value.store(FCount, std::memory_order_release);
  while (FParsed.Value.load(std::memory_order_acquire) < FCount) std::this_thread::yield();
}

// A thread takes functions in increasing order: it finds them by walking on
// from the chunk of the last one.
TUnit& TPipeline::At(TPlace& Place, size_t Index) {
  while (Index >= Place.First + TChunk::Size) {
    Place.Chunk = Place.Chunk->Next.load(std::memory_order_acquire);
    Place.First += TChunk::Size;
  }
  return Place.Chunk->Unit(Index - Place.First);
}

// The names the function sees, into Place's view.
void TPipeline::Show(TPlace& Place, const TUnit& Unit) {
  if (!Place.Started) {
    Place.View.CopyView(FSnapshot);
    Place.Shown = FSnapshotLast;
    Place.Started = true;
  }
  while (Place.Shown != Unit.Last) {
    TIdentifier* Name = Place.Shown ? Place.Shown->Next : FScope->FFirst;
    Place.View.Show(Name);
    Place.Shown = Name;
  }
}

// Starts loading the table slots that Show will write for Next, the unit
// after the one just shown.
void TPipeline::PrefetchNames(const TPlace& Place, const TUnit& Next) {
  for (const TIdentifier* Name = Place.Shown; Name != Next.Last;) {
    Name = Name ? Name->Next : FScope->FFirst;
    Place.View.PrefetchShow(Name);
  }
}

// The scanner and the parser as the calling thread's check had them at the
// unit's First token, in Place.
void TPipeline::Start(TPlace& Place, TUnit& Unit) {
  Show(Place, Unit);
  CurrentDocumentInfo = &Place.Root;
  CurrentToken = Unit.First;
  CurrentToken.Document = &Place.Root;
  Cursor = Unit.Cursor;
  TFunction* Function = Unit.Function;
  Function->Scope->Parent = &Place.View;
  CurrentScope = Function->Scope;
  GlobalScope = &Place.View;
  CurrentFunction = Function;
  InConstant = Function->Constant;
}

// Takes Place's records into the unit, and the function's scope back.
void TPipeline::Finish(TPlace& Place, TUnit& Unit) {
  if (TErrorInfo* First = Place.Root.Errors) {
    if (Unit.LastRecord) {
      Unit.LastRecord->Next = First;
      First->Prev = Unit.LastRecord;
    } else {
      Unit.Records = First;
    }
    Unit.LastRecord = Place.Root.LastError;
  }
  Place.Root.Errors = Place.Root.LastError = nullptr;
  // A child document makes the check fail: the marks stop at the
  // directives that start lines, the checks tell the others.
  for (TDocumentInfo* Child = Place.Root.Children; Child;) {
    TDocumentInfo* Next = Child->Next;
    Child->Free();
    Child = Next;
  }
  Place.Root.Children = nullptr;
  Unit.Function->Scope->Parent = FScope;
  InConstant = false;
  CurrentFunction = nullptr;
  CurrentScope = nullptr;
  GlobalScope = nullptr;
}

void TPipeline::Fail() {
  std::lock_guard<std::mutex> Lock(FErrorLock);
  if (!FError) FError = std::current_exception();
  FFailed = true;
}

// The headers in order, by one thread at a time; each one's body may be
// taken once its header is parsed. Whether there was one to check.
bool TPipeline::CheckHeaders() {
  size_t Parsed = FParsed.Value.load(std::memory_order_relaxed);
  if (Parsed >= FPublished.Value.load(std::memory_order_acquire)) return false;
  std::unique_lock<std::mutex> Lock(FHeaderLock, std::try_to_lock);
  if (!Lock) return false;
  const size_t Published = FPublished.Value.load(std::memory_order_acquire);
  for (Parsed = FParsed.Value.load(std::memory_order_relaxed); Parsed < Published; ++Parsed) {
    TUnit& Unit = At(FHeaders, Parsed);
    if (!FFailed.load(std::memory_order_relaxed)) {
      try {
        Start(FHeaders, Unit);
        ParseHeader(Unit.Function->Header);
        Unit.First = CurrentToken;
        Unit.First.Document = nullptr;
        Unit.Cursor = Cursor;
        // A directive after invalid characters opens a child in the middle
        // of a line, which the marks do not see.
        const bool InRoot = CurrentDocumentInfo == &FHeaders.Root && !FHeaders.Root.Children;
        Finish(FHeaders, Unit);
        if (!InRoot) FFailed = true;
      } catch (...) {
        Finish(FHeaders, Unit);
        Fail();
      }
    }
    // Told in groups: the threads that take bodies read the counter often.
    if ((Parsed + 1) % Publish == 0) FParsed.Value.store(Parsed + 1, std::memory_order_release);
  }
  FParsed.Value.store(Published, std::memory_order_release);
  return true;
}

// A batch of bodies whose headers are parsed; whether there was one.
bool TPipeline::CheckBodies(TPlace& Bodies) {
  size_t Taken = FTaken.Value.load(std::memory_order_relaxed);
  const size_t Parsed = FParsed.Value.load(std::memory_order_acquire);
  if (Taken >= Parsed) return false;
  const size_t Until = std::min(Parsed, Taken + Batch);
  if (!FTaken.Value.compare_exchange_weak(Taken, Until, std::memory_order_relaxed)) return true;
  for (size_t I = Taken; I < Until; ++I) {
    TUnit& Unit = At(Bodies, I);
    if (FFailed.load(std::memory_order_relaxed)) continue;
    try {
      Start(Bodies, Unit);
      if (I + 1 < Until) PrefetchNames(Bodies, At(Bodies, I + 1));
      ParseFunctionBody(Unit.Function->Header.Returns);
      const bool Whole = CurrentToken.Token == ttEndFunction && CurrentToken.Document == &Bodies.Root &&
                         CurrentToken.Start == Unit.End.At && CurrentToken.Line == Unit.End.Line &&
                         !Bodies.Root.Children;
      Finish(Bodies, Unit);
      if (Unit.Records) Bodies.Reporting.push_back(&Unit);
      if (!Whole) FFailed = true;
    } catch (...) {
      Finish(Bodies, Unit);
      Fail();
    }
  }
  FDone.Value.fetch_add(Until - Taken, std::memory_order_release);
  return true;
}

void TPipeline::Work(TPlace& Bodies) {
  // Here a child stays in its function's tree, which makes the text be
  // checked again, and no page is given back: on the calling thread too,
  // whose hooks wait until the check is settled.
  struct THooks {
    TChildFinished Finished = std::exchange(ChildFinished, nullptr);
    TReadPassed Passed = std::exchange(ReadPassed, nullptr);
    ~THooks() {
      ChildFinished = Finished;
      ReadPassed = Passed;
    }
  } Hooks;
  for (;;) {
    // Once closed, nothing more is published.
    const bool Closed = FClosed.load(std::memory_order_acquire);
    if ((!Closed && MarkStretch()) || CheckHeaders() || CheckBodies(Bodies)) continue;
    if (Closed) {
      const size_t All = FPublished.Value.load(std::memory_order_acquire);
      if (FParsed.Value.load(std::memory_order_acquire) >= All &&
          FTaken.Value.load(std::memory_order_relaxed) >= All) {
        // The view's table is large: each thread frees its own, at once.
        Bodies.View.DropTable();
        return;
      }
    }
    Pause();
  }
}

void TPipeline::Close() {
  FPublished.Value.store(FCount, std::memory_order_release);
  FClosed.store(true, std::memory_order_release);
}

void TPipeline::Settle() {
  FSettled = true;
  Close();
  while (FDone.Value.load(std::memory_order_acquire) < FCount) Pause();
  if (FFailed) throw TIrregular();
}

void TPipeline::Intercept(void* User, TDocumentInfo* Child) {
  auto* Pipeline = static_cast<TPipeline*>(User);
  if (!Pipeline->FSettled) {
    try {
      Pipeline->Settle();
    } catch (...) {
      Child->Free();
      throw;
    }
  }
  Pipeline->FChildFinished(Pipeline->FChildUser, Child);
}

template <typename F>
void TPipeline::ForEach(F Visit) {
  size_t Index = 0;
  for (TChunk* Chunk = FFirst.get(); Chunk && Index < FCount; Chunk = Chunk->Next.load())
    for (size_t I = 0; I < TChunk::Size && Index < FCount; ++I, ++Index) Visit(Chunk->Unit(I));
}

// The records of a function go right after the record that came before it;
// from the last function back, so that the records of functions with one
// record before them end up in their order.
void TPipeline::Merge() {
  std::vector<TUnit*> Units;
  for (TPlace& Place : FBodies) Units.insert(Units.end(), Place.Reporting.begin(), Place.Reporting.end());
  std::sort(Units.begin(), Units.end(), [](const TUnit* A, const TUnit* B) { return A->Index < B->Index; });
  for (auto Unit = Units.rbegin(); Unit != Units.rend(); ++Unit) {
    TErrorInfo* First = (*Unit)->Records;
    TErrorInfo* Last = (*Unit)->LastRecord;
    for (TErrorInfo* E = First; E; E = E->Next) E->Document = FRoot;
    TErrorInfo* Before = (*Unit)->After;
    TErrorInfo* Following = Before ? Before->Next : FRoot->Errors;
    First->Prev = Before;
    Last->Next = Following;
    if (Before)
      Before->Next = First;
    else
      FRoot->Errors = First;
    if (Following)
      Following->Prev = Last;
    else
      FRoot->LastError = Last;
    (*Unit)->Records = (*Unit)->LastRecord = nullptr;
  }
}

void TPipeline::Discard() {
  ForEach([](TUnit& Unit) {
    for (TErrorInfo* E = Unit.Records; E;) {
      TErrorInfo* Next = E->Next;
      E->Free();
      E = Next;
    }
    Unit.Records = Unit.LastRecord = nullptr;
  });
}

void TPipeline::EndViews() {
  auto End = [&](TPlace& Place) {
    FScope->TakePool(Place.View);
    Place.View.Free();
  };
  End(FHeaders);
  for (TPlace& Place : FBodies) End(Place);
  FSnapshot.Free();
}

}  // namespace

TDocumentInfo* CheckTextOnThreads(TDocument* Scope, const char* Text, size_t Size,
                                  THelperThreads& Helpers, TThreadsReport* Report) {
  const unsigned Count = Helpers.Count();
  if (CurrentIndex || !Count || FunctionTaker) return CheckText(Scope, Text);
  const TScopeMark Mark = Scope->Mark();
  TPipeline Pipeline(Scope, Text, Size, Count + 1);
  const TReadPassed OuterPassed = ReadPassed;
  ReadPassed = nullptr;
  const TChildFinished OuterFinished = ChildFinished;
  void* const OuterUser = ChildFinishedUser;
  if (OuterFinished) {
    Pipeline.FChildFinished = OuterFinished;
    Pipeline.FChildUser = OuterUser;
    ChildFinished = TPipeline::Intercept;
    ChildFinishedUser = &Pipeline;
  }
  const std::function<void(size_t)> Task = [&](size_t I) { Pipeline.Work(Pipeline.FBodies[I]); };
  Helpers.Start(Count, Task);

  bool Irregular = false;
  std::exception_ptr Thrown;
  TDocumentInfo* Root = nullptr;
  FunctionTaker = &Pipeline;
  try {
    Root = Parse(Text);
    Pipeline.FRoot = Root;
    Scope->Info = Root;
    ParseDocument(Scope);
  } catch (const TIrregular&) {
    Irregular = true;
  } catch (...) {
    Thrown = std::current_exception();
  }
  FunctionTaker = nullptr;
  ChildFinished = OuterFinished;
  ChildFinishedUser = OuterUser;
  if (Irregular || Thrown) Pipeline.FFailed = true;
  Pipeline.Close();
  {
    // The calling thread helps, and its scanner ends where the text's check did.
    const TTokenInfo Token = CurrentToken;
    const char* const At = Cursor;
    TDocumentInfo* const In = CurrentDocumentInfo;
    Pipeline.Work(Pipeline.FBodies[Count]);
    CurrentToken = Token;
    Cursor = At;
    CurrentDocumentInfo = In;
  }
  Helpers.Wait();
  ReadPassed = OuterPassed;
  Pipeline.EndViews();
  if (!Thrown) Thrown = Pipeline.FError;
  if (Thrown) {
    Pipeline.Discard();
    std::rethrow_exception(Thrown);  // Scope->Info holds the root, as after CheckText
  }
  const bool Repeat = Irregular || Pipeline.FFailed;
  if (Report) *Report = {Pipeline.Handed(), Pipeline.Kept(), Repeat};
  if (Repeat) {
    Pipeline.Discard();
    Root->Free();
    Scope->Info = nullptr;
    Scope->RollBack(Mark);
    return CheckText(Scope, Text);
  }
  Pipeline.Merge();
  Scope->Info = nullptr;
  return Root;
}

}  // namespace torvane
