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
// lastresult of the bridge's own failures, and what this object returns when
// it refuses by itself; the message is in of_errortext().
constant long BRIDGE_FAILED = 8
// Bytes the error text holds, PowerBuilder's terminator included. ORCA is
// given one less, so that a text filling them still ends; the bridge's
// messages need 52.
constant long ERROR_TEXT_SIZE = 256
// Bytes a library comment holds, the terminator included; ORCA is given one
// less, as for the error text.
constant long COMMENT_SIZE = 256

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
public function long of_createlibrary (string as_library, string as_comment)
public function long of_deletelibrary (string as_library)
public function long of_librarycomment (string as_library, ref string as_comment)
public function long of_setlibrarycomment (string as_library, string as_comment)
public function long of_copy (string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type)
public function long of_move (string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type)
public function long of_delete (string as_library, string as_entry, string as_type)
public function long of_entryinformation (string as_library, string as_entry, string as_type, ref s_entryinformation astr_information)
public function long of_export (string as_library, string as_entry, string as_type, ref string as_source)
public function long of_import (string as_library, string as_entry, string as_type, string as_comment, string as_source, ref string as_messages)
public function long of_importlist (string as_libraries[], string as_entries[], string as_types[], string as_comments[], string as_sources[], ref string as_messages)
public function long of_regenerate (string as_library, string as_entry, string as_type, ref string as_messages)
public function long of_buildexecutable (string as_executable, string as_iconfile, string as_resourcefile, long al_flags[], long al_options, ref string as_messages)
public function long of_buildpbd (string as_library, string as_resourcefile, long al_options)
public function long of_hierarchy (string as_library, string as_entry, string as_type, ref string as_lines)
public function long of_references (string as_library, string as_entry, string as_type, ref string as_lines)
public function long of_checkout (string as_masterlibrary, string as_worklibrary, string as_entry, string as_type, string as_user, long al_flag)
public function long of_checkin (string as_masterlibrary, string as_worklibrary, string as_entry, string as_type, string as_user, long al_flag)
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
// as_comment receives the library's comment; empty on a failure.
long ll_length, ll_result
string ls_comment

of_prepare()
// ORCA may fill all 255 bytes; the string's own terminator follows them.
ls_comment = Space(COMMENT_SIZE - 1)
ll_length = inv_api.ORCA_LibraryDirectory(istr_session, as_library, ls_comment, COMMENT_SIZE - 1)
ll_result = of_fetch(ll_length, as_lines)
as_comment = ""
if ll_result = 0 then as_comment = ls_comment
return ll_result
end function

public function long of_checkedout (string as_library, ref string as_lines);// The checked-out entries of a library, one line each:
// entry TAB library TAB user TAB mode CR LF.
long ll_length

of_prepare()
ll_length = inv_api.ORCA_ListCheckOutEntries(istr_session, as_library)
return of_fetch(ll_length, as_lines)
end function

public function long of_createlibrary (string as_library, string as_comment);// Creates a new, empty library file with a comment.
of_prepare()
inv_api.ORCA_LibraryCreate(istr_session, as_library, as_comment)
return of_outcome()
end function

public function long of_deletelibrary (string as_library);// Deletes a library file.
of_prepare()
inv_api.ORCA_LibraryDelete(istr_session, as_library)
return of_outcome()
end function

public function long of_librarycomment (string as_library, ref string as_comment);// Reads a library's comment into as_comment; empty on a failure.
long ll_result
string ls_comment

of_prepare()
ls_comment = Space(COMMENT_SIZE - 1)
inv_api.ORCA_LibraryCommentRetrieve(istr_session, as_library, ls_comment, COMMENT_SIZE - 1)
ll_result = of_outcome()
as_comment = ""
if ll_result = 0 then as_comment = ls_comment
return ll_result
end function

public function long of_setlibrarycomment (string as_library, string as_comment);// Replaces a library's comment.
of_prepare()
inv_api.ORCA_LibraryCommentModify(istr_session, as_library, as_comment)
return of_outcome()
end function

public function long of_copy (string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type);// Copies an entry from one library into another, replacing an entry of that name there.
of_prepare()
inv_api.ORCA_LibraryEntryCopy(istr_session, as_sourcelibrary, as_destlibrary, as_entry, as_type)
return of_outcome()
end function

public function long of_move (string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type);// Moves an entry from one library into another.
of_prepare()
inv_api.ORCA_LibraryEntryMove(istr_session, as_sourcelibrary, as_destlibrary, as_entry, as_type)
return of_outcome()
end function

public function long of_delete (string as_library, string as_entry, string as_type);// Deletes an entry from a library.
of_prepare()
inv_api.ORCA_LibraryEntryDelete(istr_session, as_library, as_entry, as_type)
return of_outcome()
end function

public function long of_entryinformation (string as_library, string as_entry, string as_type, ref s_entryinformation astr_information);// Sizes, comment, date and time of one entry; on a failure the sizes are 0
// and the texts empty. The three strings are given their full room first:
// the bridge writes only within their length.
long ll_result

astr_information.commenttext = Space(COMMENT_SIZE - 1)
astr_information.datetext = Space(10)
astr_information.timetext = Space(8)

of_prepare()
inv_api.ORCA_LibraryEntryInformation(istr_session, as_library, as_entry, as_type, astr_information)
ll_result = of_outcome()
if ll_result <> 0 then
	astr_information.objectsize = 0
	astr_information.sourcesize = 0
	astr_information.commenttext = ""
	astr_information.datetext = ""
	astr_information.timetext = ""
end if
return ll_result
end function

public function long of_export (string as_library, string as_entry, string as_type, ref string as_source);// An entry's source as ORCA holds it, without the painter's header lines; empty on a failure.
s_entryinformation lstr_information
long ll_result, ll_size
string ls_source

as_source = ""
ll_result = of_entryinformation(as_library, as_entry, as_type, lstr_information)
if ll_result <> 0 then return ll_result

// Room for the source size ORCA reports and its NUL. A text that comes back
// shorter than that size (a NUL inside the source) is refused, never handed
// on cut short.
ll_size = lstr_information.sourcesize + 1
if ll_size < 1 then ll_size = 1
ls_source = Space(ll_size)
of_prepare()
inv_api.ORCA_LibraryEntryExport(istr_session, as_library, as_entry, as_type, ls_source, ll_size)
ll_result = of_outcome()
if ll_result <> 0 then return ll_result

if Len(ls_source) < lstr_information.sourcesize then
	is_errortext = "The source of " + as_entry + " came back shorter than its size of " + String(lstr_information.sourcesize) + " bytes."
	return BRIDGE_FAILED
end if
as_source = ls_source
return ll_result
end function

public function long of_import (string as_library, string as_entry, string as_type, string as_comment, string as_source, ref string as_messages);// Imports one entry's source (without the painter's header lines) and compiles it; as_messages as of_regenerate's.
long ll_length

of_prepare()
ll_length = inv_api.ORCA_CompileEntryImport(istr_session, as_library, as_entry, as_type, as_comment, as_source, Len(as_source))
return of_fetch(ll_length, as_messages)
end function

public function long of_importlist (string as_libraries[], string as_entries[], string as_types[], string as_comments[], string as_sources[], ref string as_messages);// Imports and compiles many entries in one call; as_messages as of_regenerate's.
long ll_count, ll_index, ll_length, ll_lengths[]
string ls_libraries[], ls_comments[]

// One type and source per entry; one library and one comment per entry, or
// one for all; no comment at all leaves every comment empty.
as_messages = ""
ll_count = UpperBound(as_entries)
if UpperBound(as_types) <> ll_count or UpperBound(as_sources) <> ll_count then ll_count = -1
if UpperBound(as_libraries) <> ll_count and UpperBound(as_libraries) <> 1 then ll_count = -1
if UpperBound(as_comments) <> ll_count and UpperBound(as_comments) > 1 then ll_count = -1
if ll_count < 0 then
	is_errortext = "The import list needs one entry, type and source each, and one library and comment each or one for all."
	return BRIDGE_FAILED
end if

// The parallel arrays ORCA takes, one element per entry.
for ll_index = 1 to ll_count
	if UpperBound(as_libraries) = 1 then
		ls_libraries[ll_index] = as_libraries[1]
	else
		ls_libraries[ll_index] = as_libraries[ll_index]
	end if
	if UpperBound(as_comments) = 0 then
		ls_comments[ll_index] = ""
	elseif UpperBound(as_comments) = 1 then
		ls_comments[ll_index] = as_comments[1]
	else
		ls_comments[ll_index] = as_comments[ll_index]
	end if
	ll_lengths[ll_index] = Len(as_sources[ll_index])
next

of_prepare()
ll_length = inv_api.ORCA_CompileEntryImportList(istr_session, ls_libraries, as_entries, as_types, ls_comments, as_sources, ll_lengths, ll_count)
return of_fetch(ll_length, as_messages)
end function

public function long of_regenerate (string as_library, string as_entry, string as_type, ref string as_messages);// Compiles an entry again; the compiler's messages, one line each:
// level TAB number TAB text TAB column TAB line CR LF.
long ll_length

of_prepare()
ll_length = inv_api.ORCA_CompileEntryRegenerate(istr_session, as_library, as_entry, as_type)
return of_fetch(ll_length, as_messages)
end function

public function long of_buildexecutable (string as_executable, string as_iconfile, string as_resourcefile, long al_flags[], long al_options, ref string as_messages);// Builds the application's executable, al_flags one per library of the list (1: its PBD); the linker's messages, one per line.
long ll_length

of_prepare()
ll_length = inv_api.ORCA_ExecutableCreate(istr_session, as_executable, as_iconfile, as_resourcefile, al_flags, UpperBound(al_flags), al_options)
return of_fetch(ll_length, as_messages)
end function

public function long of_buildpbd (string as_library, string as_resourcefile, long al_options);// Builds a library's PBD; ORCA gives no messages line by line for it, a failure's text is of_errortext().
of_prepare()
inv_api.ORCA_DynamicLibraryCreate(istr_session, as_library, as_resourcefile, al_options)
return of_outcome()
end function

public function long of_hierarchy (string as_library, string as_entry, string as_type, ref string as_lines);// The ancestors of an object, one name per line.
long ll_length

of_prepare()
ll_length = inv_api.ORCA_ObjectQueryHierarchy(istr_session, as_library, as_entry, as_type)
return of_fetch(ll_length, as_lines)
end function

public function long of_references (string as_library, string as_entry, string as_type, ref string as_lines);// The objects an object refers to, one line each: library TAB entry TAB type TAB Simple or Open CR LF.
long ll_length

of_prepare()
ll_length = inv_api.ORCA_ObjectQueryReference(istr_session, as_library, as_entry, as_type)
return of_fetch(ll_length, as_lines)
end function

public function long of_checkout (string as_masterlibrary, string as_worklibrary, string as_entry, string as_type, string as_user, long al_flag);// Checks an entry out of the master library for as_user; al_flag 1 also copies it into the work library, 0 only marks it.
of_prepare()
inv_api.ORCA_CheckOutEntry(istr_session, as_masterlibrary, as_worklibrary, as_entry, as_type, as_user, al_flag)
return of_outcome()
end function

public function long of_checkin (string as_masterlibrary, string as_worklibrary, string as_entry, string as_type, string as_user, long al_flag);// Checks a work copy back in; al_flag 1 also moves it into the master library, 0 only clears the marks.
of_prepare()
inv_api.ORCA_CheckInEntry(istr_session, as_masterlibrary, as_worklibrary, as_entry, as_type, as_user, al_flag)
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

protected function long of_fetch (long al_length, ref string as_text);// Hands over what a collecting operation gathered, al_length bytes, before
// anything else can displace it; Space(al_length) makes a string of that
// many bytes. Lines gathered before ORCA reported a failure are handed over
// too. Returns the operation's result. When the hand-over fails, as_text is
// empty and of_errortext() holds the operation's message, if any, and the
// hand-over's; the result is the operation's failure, or the hand-over's
// where the operation succeeded.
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
	if ll_result = 0 then
		is_errortext = istr_session.errortext
		return istr_session.lastresult
	end if
	is_errortext = ls_errortext + "~r~n" + istr_session.errortext
	return ll_result
end if

is_errortext = ls_errortext
return ll_result
end function

on n_bridge_session.create
TriggerEvent( this, "constructor" )
end on

on n_bridge_session.destroy
TriggerEvent( this, "destructor" )
end on

event constructor;inv_api = create n_tarnwick_fenwold
end event

event destructor;// A session still open is closed, so ORCA and the library are given back.
if istr_session.sessionhandle <> 0 then of_close()
destroy inv_api
end event

