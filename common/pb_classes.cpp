// PowerBuilder's own classes (pb_classes.h). Gathered once from PowerBuilder
// 7.0's documentation and sample libraries, cross-checked against later
// versions' documentation; the list with its sources per group is kept beside
// the tree (../shared/pb7-classes.txt), and the tests compare this table with
// it where it is there.
#include "pb_classes.h"

namespace {

// Folds A to Z only, whatever the locale: 'Q' (81) becomes 'q' (113). The unsigned result makes
// bytes above 127 sort after the ASCII ones even where char is signed. Folding down rather than up
// puts '_' (95) before the letters, which decides where a name with an underscore belongs in the
// table.
constexpr unsigned char Lower(char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Below zero, zero or above zero as a sorts before, equals or follows b: the difference of the
// first two folded bytes that differ. "TraceError" against "TraceESQL" gives 'r' - 's' = -1. It is
// constexpr so that the order of the table can be checked while compiling, and the lookup uses the
// same function, so the check and the search cannot disagree about the order. Neither argument may
// be null.
constexpr int CompareNoCase(const char* a, const char* b) {
  // Testing *a alone is enough: where b ends first, its NUL differs from the byte in a and stops
  // the loop. A name therefore sorts before its longer forms: "Menu" against "MenuCascade" stops
  // at NUL against 'c' and gives -99.
  while (*a && Lower(*a) == Lower(*b)) {
    ++a;
    ++b;
  }
  return Lower(*a) - Lower(*b);
}

}  // namespace

// clang-format off
constexpr PbClass kPbClasses[] = {
    {"ADOResultSet", nullptr, PB_CLASS_7},
    {"Application", nullptr, PB_CLASS_7},
    {"ArrayBounds", nullptr, PB_CLASS_UNCERTAIN},
    {"CheckBox", "DragObject", PB_CLASS_7},
    {"ClassDefinition", "TypeDefinition", PB_CLASS_7},
    {"ClassDefinitionObject", nullptr, PB_CLASS_UNCERTAIN},
    {"CoderObject", nullptr, PB_CLASS_LATER},
    {"CommandButton", "DragObject", PB_CLASS_7},
    {"CompressorObject", nullptr, PB_CLASS_LATER},
    {"Connection", nullptr, PB_CLASS_7},
    {"ConnectionInfo", nullptr, PB_CLASS_7},
    {"ConnectObject", nullptr, PB_CLASS_UNCERTAIN},
    {"ContextInformation", nullptr, PB_CLASS_7},
    {"ContextKeyword", nullptr, PB_CLASS_7},
    {"CORBACurrent", nullptr, PB_CLASS_UNCERTAIN},
    {"CORBAObject", nullptr, PB_CLASS_7},
    {"CORBASystemException", "RuntimeError", PB_CLASS_LATER},
    {"CORBAUnion", nullptr, PB_CLASS_UNCERTAIN},
    {"CORBAUserException", "Exception", PB_CLASS_LATER},
    {"CPlusPlus", nullptr, PB_CLASS_UNCERTAIN},
    {"CrypterObject", nullptr, PB_CLASS_LATER},
    {"DataStore", nullptr, PB_CLASS_7},
    {"DataWindow", "DragObject", PB_CLASS_7},
    {"DataWindowChild", nullptr, PB_CLASS_7},
    {"DatePicker", "DragObject", PB_CLASS_LATER},
    {"DivideByZeroError", "RuntimeError", PB_CLASS_LATER},
    {"DotNetAssembly", nullptr, PB_CLASS_LATER},
    {"DotNetObject", nullptr, PB_CLASS_LATER},
    {"DragObject", "WindowObject", PB_CLASS_7},
    {"DrawObject", "WindowObject", PB_CLASS_7},
    {"DropDownListBox", "DragObject", PB_CLASS_7},
    {"DropDownPictureListBox", "DragObject", PB_CLASS_7},
    {"DWObject", nullptr, PB_CLASS_7},
    {"DWRuntimeError", "RuntimeError", PB_CLASS_LATER},
    {"DynamicDescriptionArea", nullptr, PB_CLASS_7},
    {"DynamicStagingArea", nullptr, PB_CLASS_7},
    {"EditMask", "DragObject", PB_CLASS_7},
    {"EnumerationDefinition", "TypeDefinition", PB_CLASS_7},
    {"EnumerationItemDefinition", nullptr, PB_CLASS_UNCERTAIN},
    {"Environment", nullptr, PB_CLASS_7},
    {"Error", nullptr, PB_CLASS_7},
    {"ErrorLogging", nullptr, PB_CLASS_7},
    {"Exception", "Throwable", PB_CLASS_LATER},
    {"ExtObject", nullptr, PB_CLASS_7},
    {"ExtractorObject", nullptr, PB_CLASS_LATER},
    {"Function_Object", nullptr, PB_CLASS_7},
    {"Graph", "DragObject", PB_CLASS_7},
    {"GraphicObject", nullptr, PB_CLASS_7},
    {"grAxis", nullptr, PB_CLASS_7},
    {"grDispAttr", nullptr, PB_CLASS_7},
    {"GroupBox", "DragObject", PB_CLASS_7},
    {"HProgressBar", "DragObject", PB_CLASS_7},
    {"HScrollBar", "DragObject", PB_CLASS_7},
    {"HTrackBar", "DragObject", PB_CLASS_7},
    {"HTTPClient", nullptr, PB_CLASS_LATER},
    {"Inet", nullptr, PB_CLASS_7},
    {"InkEdit", "DragObject", PB_CLASS_LATER},
    {"InkPicture", "DragObject", PB_CLASS_LATER},
    {"InternetResult", nullptr, PB_CLASS_7},
    {"JaguarORB", nullptr, PB_CLASS_7},
    {"JSONGenerator", nullptr, PB_CLASS_LATER},
    {"JSONPackage", nullptr, PB_CLASS_LATER},
    {"JSONParser", nullptr, PB_CLASS_LATER},
    {"Line", "DrawObject", PB_CLASS_7},
    {"ListBox", "DragObject", PB_CLASS_7},
    {"ListView", "DragObject", PB_CLASS_7},
    {"ListViewItem", nullptr, PB_CLASS_7},
    {"mailFileDescription", nullptr, PB_CLASS_7},
    {"mailMessage", nullptr, PB_CLASS_7},
    {"mailRecipient", nullptr, PB_CLASS_7},
    {"mailSession", nullptr, PB_CLASS_7},
    {"MDIClient", nullptr, PB_CLASS_7},
    {"Menu", nullptr, PB_CLASS_7},
    {"MenuCascade", nullptr, PB_CLASS_7},
    {"Message", nullptr, PB_CLASS_7},
    {"MLSync", nullptr, PB_CLASS_LATER},
    {"MLSynchronization", nullptr, PB_CLASS_LATER},
    {"MonthCalendar", "DragObject", PB_CLASS_LATER},
    {"MultiLineEdit", "DragObject", PB_CLASS_7},
    {"NonVisualObject", nullptr, PB_CLASS_7},
    {"NullObjectError", "RuntimeError", PB_CLASS_LATER},
    {"OAuthClient", nullptr, PB_CLASS_LATER},
    {"OAuthRequest", nullptr, PB_CLASS_LATER},
    {"OLEControl", "DragObject", PB_CLASS_7},
    {"OLECustomControl", "DragObject", PB_CLASS_7},
    {"OLEObject", nullptr, PB_CLASS_7},
    {"OLERuntimeError", "RuntimeError", PB_CLASS_LATER},
    {"OLEStorage", nullptr, PB_CLASS_7},
    {"OLEStream", nullptr, PB_CLASS_7},
    {"OLETxnObject", "OLEObject", PB_CLASS_UNCERTAIN},
    {"OmControl", "DragObject", PB_CLASS_7},
    {"OmCustomControl", "DragObject", PB_CLASS_7},
    {"OmEmbeddedControl", "DragObject", PB_CLASS_7},
    {"OmObject", nullptr, PB_CLASS_7},
    {"OmStorage", nullptr, PB_CLASS_7},
    {"OmStream", nullptr, PB_CLASS_UNCERTAIN},
    {"ORB", nullptr, PB_CLASS_UNCERTAIN},
    {"Oval", "DrawObject", PB_CLASS_7},
    {"PBtoCPPObject", nullptr, PB_CLASS_UNCERTAIN},
    {"PBXRuntimeError", "RuntimeError", PB_CLASS_LATER},
    {"Picture", "DragObject", PB_CLASS_7},
    {"PictureButton", "DragObject", PB_CLASS_7},
    {"PictureHyperLink", "Picture", PB_CLASS_7},
    {"PictureListBox", "DragObject", PB_CLASS_7},
    {"Pipeline", nullptr, PB_CLASS_7},
    {"PowerObject", nullptr, PB_CLASS_7},
    {"ProfileCall", nullptr, PB_CLASS_7},
    {"ProfileClass", nullptr, PB_CLASS_7},
    {"ProfileLine", nullptr, PB_CLASS_7},
    {"ProfileRoutine", nullptr, PB_CLASS_7},
    {"Profiling", nullptr, PB_CLASS_7},
    {"RadioButton", "DragObject", PB_CLASS_7},
    {"Rectangle", "DrawObject", PB_CLASS_7},
    {"RemoteObject", nullptr, PB_CLASS_UNCERTAIN},
    {"ResourceResponse", nullptr, PB_CLASS_LATER},
    {"RESTClient", nullptr, PB_CLASS_LATER},
    {"ResultSet", nullptr, PB_CLASS_UNCERTAIN},
    {"ResultSets", nullptr, PB_CLASS_UNCERTAIN},
    {"RibbonBar", nullptr, PB_CLASS_LATER},
    {"RichTextEdit", "DragObject", PB_CLASS_7},
    {"RoundRectangle", "DrawObject", PB_CLASS_7},
    {"RuntimeError", "Throwable", PB_CLASS_LATER},
    {"ScriptDefinition", nullptr, PB_CLASS_7},
    {"Service", nullptr, PB_CLASS_7},
    {"SimpleTypeDefinition", "TypeDefinition", PB_CLASS_7},
    {"SingleLineEdit", "DragObject", PB_CLASS_7},
    {"SSLCallback", nullptr, PB_CLASS_UNCERTAIN},
    {"SSLServiceProvider", nullptr, PB_CLASS_UNCERTAIN},
    {"StaticHyperLink", "StaticText", PB_CLASS_7},
    {"StaticText", "DragObject", PB_CLASS_7},
    {"Structure", nullptr, PB_CLASS_7},
    {"Tab", "DragObject", PB_CLASS_7},
    {"Throwable", nullptr, PB_CLASS_LATER},
    {"Timing", nullptr, PB_CLASS_7},
    {"TokenRequest", nullptr, PB_CLASS_LATER},
    {"TokenResponse", nullptr, PB_CLASS_LATER},
    {"TraceActivityNode", nullptr, PB_CLASS_7},
    {"TraceBeginEnd", "TraceActivityNode", PB_CLASS_7},
    {"TraceError", "TraceActivityNode", PB_CLASS_7},
    {"TraceESQL", "TraceActivityNode", PB_CLASS_7},
    {"TraceFile", nullptr, PB_CLASS_7},
    {"TraceGarbageCollect", "TraceActivityNode", PB_CLASS_7},
    {"TraceLine", "TraceActivityNode", PB_CLASS_7},
    {"TraceObject", "TraceActivityNode", PB_CLASS_7},
    {"TraceRoutine", "TraceActivityNode", PB_CLASS_7},
    {"TraceTree", nullptr, PB_CLASS_7},
    {"TraceTreeError", "TraceTreeNode", PB_CLASS_7},
    {"TraceTreeESQL", "TraceTreeNode", PB_CLASS_7},
    {"TraceTreeGarbageCollect", "TraceTreeNode", PB_CLASS_7},
    {"TraceTreeLine", "TraceTreeNode", PB_CLASS_7},
    {"TraceTreeNode", nullptr, PB_CLASS_7},
    {"TraceTreeObject", "TraceTreeNode", PB_CLASS_7},
    {"TraceTreeRoutine", "TraceTreeNode", PB_CLASS_7},
    {"TraceTreeUser", "TraceTreeNode", PB_CLASS_7},
    {"TraceUser", "TraceActivityNode", PB_CLASS_7},
    {"Transaction", nullptr, PB_CLASS_7},
    {"TransactionServer", nullptr, PB_CLASS_7},
    {"Transport", nullptr, PB_CLASS_7},
    {"TreeView", "DragObject", PB_CLASS_7},
    {"TreeViewItem", nullptr, PB_CLASS_7},
    {"TypeDefinition", nullptr, PB_CLASS_7},
    {"UserObject", "DragObject", PB_CLASS_7},
    {"VariableCardinalityDefinition", nullptr, PB_CLASS_UNCERTAIN},
    {"VariableDefinition", nullptr, PB_CLASS_7},
    {"VProgressBar", "DragObject", PB_CLASS_7},
    {"VScrollBar", "DragObject", PB_CLASS_7},
    {"VTrackBar", "DragObject", PB_CLASS_7},
    {"WebBrowser", nullptr, PB_CLASS_LATER},
    {"Window", "GraphicObject", PB_CLASS_7},
    {"WindowObject", nullptr, PB_CLASS_7},
};
// clang-format on
constexpr size_t kPbClassCount = sizeof(kPbClasses) / sizeof(kPbClasses[0]);

namespace {

// Compares each entry with the one before it; as the order is transitive, that settles the whole
// table. The test is >= 0, not > 0, so two entries whose names differ only in case are refused as
// well as a pair in the wrong order. The first pair, "ADOResultSet" and "Application", gives 'd' -
// 'p' = -12 and passes.
constexpr bool SortedWithoutCase() {
  for (size_t i = 1; i < kPbClassCount; ++i)
    if (CompareNoCase(kPbClasses[i - 1].name, kPbClasses[i].name) >= 0) return false;
  return true;
}
// The binary search below depends on this: an entry out of place could be missed although it is in
// the table. Checked here, a misplaced or repeated class stops the build instead. A new entry goes
// where its folded name sorts, so "ConnectionInfo" stands before "ConnectObject", 'i' being below
// 'o'.
static_assert(SortedWithoutCase(), "the classes are sorted without regard to case, each once");

}  // namespace

// Binary search over the half-open range from low up to, not including, high. For "window" among
// the 170 entries it probes 85 (OLEObject), 128 (StaticHyperLink), 149 (TraceTreeLine), 160
// (TypeDefinition), 165 (VScrollBar) and finds Window at 168. The result points into the constant
// table, so it stays valid while the module is loaded and must not be freed.
const PbClass* FindPowerBuilderClass(const char* name) {
  // CompareNoCase reads through its arguments at once, so null has to be turned away first. An
  // empty name needs no such test: it sorts before every entry and the search runs out.
  if (!name) return nullptr;
  size_t low = 0, high = kPbClassCount;
  while (low < high) {
    // Stays below high while the range is not empty, so the index is within the table: 166 and 170
    // give 168.
    size_t middle = low + (high - low) / 2;
    int order = CompareNoCase(name, kPbClasses[middle].name);
    if (order == 0) return &kPbClasses[middle];
    if (order < 0) {
      high = middle;
    } else {
      // The + 1 is what ends the search: with low 167 and high 168, middle is 167, and setting low
      // to that would repeat the same probe for ever.
      low = middle + 1;
    }
  }
  // The range is empty, so no entry matches. "widget" reaches low 166 and high 170, sorts before
  // Window at 168, then after WebBrowser at 167, which leaves low and high both at 168.
  return nullptr;
}

// True for entries of any release, the uncertain ones included; callers that care which version
// has the class need the entry's release field.
bool IsPowerBuilderClass(const char* name) { return FindPowerBuilderClass(name) != nullptr; }

// False covers three cases: a class confirmed in 7.0, an uncertain one and a name not in the
// table. "CoderObject" gives true, while "ArrayBounds" gives false although IsPowerBuilderClass
// accepts it. So false is no proof that 7.0 has the class.
bool IsLaterPowerBuilderClass(const char* name) {
  const PbClass* found = FindPowerBuilderClass(name);
  // found is null for an unknown or null name, so it is tested before release is read.
  return found && found->release == PB_CLASS_LATER;
}
