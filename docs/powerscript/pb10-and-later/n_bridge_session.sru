$PBExportHeader$n_bridge_session.sru
$PBExportComments$One ORCA session through tarnwick.dll, in the bridge's calling order
forward
global type n_bridge_session from nonvisualobject
end type
end forward

global type n_bridge_session from nonvisualobject
end type
global n_bridge_session n_bridge_session

type variables
Public:
// lastresult of the bridge's own failures; the message is in errortext.
constant long BRIDGE_FAILED = 8
// Bytes the error text holds, PowerBuilder's terminator included. ORCA is
// given one less, so that a text filling them still ends; the bridge's
// messages need 52.
constant long ERROR_TEXT_SIZE = 256

Protected:
n_tarnwick_fenwold inv_api
s_bridgesession istr_session
string is_errortext
end variables

forward prototypes
public function long of_open ()
public function long of_close ()
public function long of_setlibrarylist (string as_libraries[])
public function long of_setcurrentappl (string as_library, string as_application)
public function long of_directory (string as_library, ref string as_lines, ref string as_comment)
public function long of_checkedout (string as_library, ref string as_lines)
public function long of_hierarchy (string as_library, string as_entry, string as_type, ref string as_lines)
public function long of_regenerate (string as_library, string as_entry, string as_type, ref string as_messages)
public function long of_entryinformation (string as_library, string as_entry, string as_type, ref s_entryinformation astr_information)
public function string of_errortext ()
protected subroutine of_prepare ()
protected function long of_outcome ()
protected function long of_fetch (long al_length, ref string as_text)
end prototypes

public function long of_open ();// Loads the ORCA library and opens a session. Returns lastresult: 0 when
// the session is open, else of_errortext() says why.
// The record's longs start at 0: no session, nothing pending. They belong
// to the bridge from here on and are never set by this object.
if istr_session.sessionhandle <> 0 then of_close()

of_prepare()
inv_api.ORCA_SessionOpen(istr_session)
return of_outcome()
end function

public function long of_close ();// Closes the session and gives the ORCA library back. Every collecting
// function below fetches its text at once, so nothing is left pending.
of_prepare()
inv_api.ORCA_SessionClose(istr_session)
return of_outcome()
end function

public function long of_setlibrarylist (string as_libraries[]);// Every library the session's application uses, with its path.
of_prepare()
inv_api.ORCA_SessionSetLibraryList(istr_session, as_libraries, UpperBound(as_libraries))
return of_outcome()
end function

public function long of_setcurrentappl (string as_library, string as_application);// The library holding the application object, and the application's name.
of_prepare()
inv_api.ORCA_SessionSetCurrentAppl(istr_session, as_library, as_application)
return of_outcome()
end function

public function long of_directory (string as_library, ref string as_lines, ref string as_comment);// The entries of a library, one line each:
// type TAB name TAB date and time TAB size TAB comment CR LF.
// as_comment receives the library's comment.
long ll_length
string ls_comment

of_prepare()
// ORCA may fill all 255 bytes; the string's own terminator follows them.
ls_comment = Space(255)
ll_length = inv_api.ORCA_LibraryDirectory(istr_session, as_library, ls_comment, 255)
as_comment = ls_comment
return of_fetch(ll_length, as_lines)
end function

public function long of_checkedout (string as_library, ref string as_lines);// The checked-out entries of a library, one line each:
// entry TAB library TAB user TAB mode CR LF.
long ll_length

of_prepare()
ll_length = inv_api.ORCA_ListCheckOutEntries(istr_session, as_library)
return of_fetch(ll_length, as_lines)
end function

public function long of_hierarchy (string as_library, string as_entry, string as_type, ref string as_lines);// The ancestors of an object, one name per line.
long ll_length

of_prepare()
ll_length = inv_api.ORCA_ObjectQueryHierarchy(istr_session, as_library, as_entry, as_type)
return of_fetch(ll_length, as_lines)
end function

public function long of_regenerate (string as_library, string as_entry, string as_type, ref string as_messages);// Compiles an entry again; the compiler's messages, one line each:
// level TAB number TAB text TAB column TAB line CR LF.
long ll_length

of_prepare()
ll_length = inv_api.ORCA_CompileEntryRegenerate(istr_session, as_library, as_entry, as_type)
return of_fetch(ll_length, as_messages)
end function

public function long of_entryinformation (string as_library, string as_entry, string as_type, ref s_entryinformation astr_information);// Sizes, comment, date and time of one entry. The three strings are given
// their full room first: the bridge writes only within their length.
astr_information.commenttext = Space(255)
astr_information.datetext = Space(10)
astr_information.timetext = Space(8)

of_prepare()
inv_api.ORCA_LibraryEntryInformation(istr_session, as_library, as_entry, as_type, astr_information)
return of_outcome()
end function

public function string of_errortext ();// The text of the last failure, empty after a success.
return is_errortext
end function

protected subroutine of_prepare ();// The bridge and ORCA write into the error text without measuring it, and a
// string that has received a message is only as long as that message: give
// it its full room again before every call.
istr_session.errortext = Space(ERROR_TEXT_SIZE - 1)
istr_session.errortextsize = ERROR_TEXT_SIZE - 1
is_errortext = ""
end subroutine

protected function long of_outcome ();// Reads lastresult after an operation. The bridge's own failure has its
// message in errortext already; for any other failure ORCA's text is fetched
// with ORCA_SessionGetError, which leaves lastresult as it is.
long ll_result

ll_result = istr_session.lastresult
if ll_result = 0 then
	is_errortext = ""
elseif ll_result = BRIDGE_FAILED then
	is_errortext = istr_session.errortext
else
	istr_session.errortext = Space(ERROR_TEXT_SIZE - 1)
	inv_api.ORCA_SessionGetError(istr_session)
	is_errortext = istr_session.errortext
end if
return ll_result
end function

protected function long of_fetch (long al_length, ref string as_text);// Hands over what a collecting operation gathered, al_length characters,
// before anything else can displace it. Lines gathered before ORCA reported
// a failure are handed over too; the operation's result is returned unless
// the hand-over itself fails.
long ll_result
string ls_errortext

ll_result = of_outcome()
ls_errortext = is_errortext
as_text = ""
if al_length <= 0 then return ll_result

as_text = Space(al_length)
istr_session.errortext = Space(ERROR_TEXT_SIZE - 1)
inv_api.ORCA_ReturnTheData(istr_session, as_text)
if istr_session.lastresult <> 0 then
	as_text = ""
	is_errortext = istr_session.errortext
	return istr_session.lastresult
end if

is_errortext = ls_errortext
return ll_result
end function

on n_bridge_session.create
call super::create
TriggerEvent( this, "constructor" )
end on

on n_bridge_session.destroy
TriggerEvent( this, "destructor" )
call super::destroy
end on

event constructor;inv_api = create n_tarnwick_fenwold
end event

event destructor;// A session still open is closed, so ORCA and the library are given back.
if istr_session.sessionhandle <> 0 then of_close()
destroy inv_api
end event

