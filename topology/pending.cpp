// Placeholders until the topology algorithms land: each reports its array
// unsupported and ends the run.
#include "model/elem_ary_uns.h"
#include "model/messages.h"

namespace field {

// The parameters are unnamed because the body uses none of them; their types alone tie the
// definition to its declaration. The output vectors are left as the caller passed them.
bool CElemAry_UNS::MakeNodeElemIndex(std::uint32_t, std::vector<std::uint32_t>&, std::uint32_t&,
                                     std::vector<std::uint32_t>&) const
{
    // No return statement follows, so this body relies on the call not coming back: running off
    // the end of a function that has a result is undefined behaviour. The same holds for the
    // methods below.
    FatalModelError("Error!-->Not Implimented");
}

bool CElemAry_UNS::MakeNeighbors(std::vector<std::int32_t>&) const
{
    FatalModelError("Error!-->Not Implimented");
}

bool CElemAry_UNS::FindFaceNeighbors(std::uint32_t, const std::vector<std::uint32_t>&,
                                     const std::vector<std::uint32_t>&,
                                     std::vector<std::int32_t>&) const
{
    FatalModelError("Error!-->Not Implimented");
}

bool CElemAry_UNS::BuildNodeGraph(std::uint32_t, const std::vector<std::uint32_t>&, std::uint32_t,
                                  const std::vector<std::uint32_t>&, std::vector<std::uint32_t>&,
                                  std::uint32_t&, std::vector<std::uint32_t>&) const
{
    FatalModelError("Error!-->Not Implimented");
}

bool CElemAry_UNS::MakeNodeGraph(std::uint32_t, std::vector<std::uint32_t>&, std::uint32_t&,
                                 std::vector<std::uint32_t>&) const
{
    FatalModelError("Error!-->Not Implimented");
}

bool CElemAry_UNS::MakeEdgeList(std::uint32_t&, std::vector<NodePair>&) const
{
    FatalModelError("Error!-->Not Implimented");
}

// A caller gets no null pointer to test for here, since control does not reach a return.
std::unique_ptr<CElemAry> CElemAry_UNS::MakeBoundary() const
{
    FatalModelError("Error!-->Not Implimented");
}

}  // namespace field
