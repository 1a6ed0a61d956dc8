#include "foundation/persistent.h"

#include "foundation/exception.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

void CPersistent::WriteBlock(CWriter& Writer) const
{
    Writer.BeginBlock();
    Write(Writer);
    Writer.EndBlock();
}

void CPersistent::Write(CWriter&) const
{
}

void CPersistent::Read(CParser& Parser)
{
    // This reads the block of the value just read (or a whole document).
    Parser.TakeValueBlock();
    if (!Parser.EnterBlock()) {
        Parser.SkipBlock();
        return;
    }
    while (!Parser.AtBlockEnd()) {
        // Only a complete entry head (key, "=", value) reaches the object;
        // the parser has recorded anything else.
        Parser.Advance();
        if (Parser.HasEntry())
            ReadToken(Parser, Parser.GetKey());
    }
    Parser.NextToken();
    Parser.LeaveBlock();
    if (Parser.HasNoErrors())
        OnEnd();
    else if (Parser.GetDepth() == 0) {
        // Bad data is no programming error: the errors of a whole document
        // are logged once, when its outermost object has been read.
        MORVANE_LOG(LOG_KERNEL_COARSE) << "Reading errors:\n" << Parser.GetErrorText();
    }
}

void CPersistent::ReadToken(CParser& Parser, int)
{
    Parser.Unexpected();
}

void CPersistent::OnEnd()
{
}

CPersistent* CCreator::CreateWithArg(CParser& Parser, int, int)
{
    Parser.Unexpected();
    return nullptr;
}

CPersistent* CCreator::Create(CParser& Parser, int)
{
    Parser.Unexpected();
    return nullptr;
}
